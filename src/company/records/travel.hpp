#pragma once

// Company-wide conditions not tied to a person: the travel time between two member stores (an
// unordered pair) and the shift patterns whose duties count as early duties.

#include <cstdint>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::company {

struct Travel {
  std::int64_t storeA = 0;
  std::int64_t storeB = 0;
  std::int64_t minutes = 0;
  bool operator==(const Travel&) const = default;
};

struct EarlyPattern {
  std::int64_t storeId = 0;
  std::int64_t patternId = 0;
  bool operator==(const EarlyPattern&) const = default;
};

json::ReadResult read(const json::Value& v, Travel& out);
json::ReadResult read(const json::Value& v, EarlyPattern& out);
void write(json::Writer& w, const Travel& r);
void write(json::Writer& w, const EarlyPattern& r);

}  // namespace harvo::company
