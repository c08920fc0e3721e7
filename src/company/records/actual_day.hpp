#pragma once

// What a person actually worked on one date: the stretches at any member stores and a note. An
// empty list of blocks records a day without work.

#include <cstdint>
#include <string>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::company {

struct WorkBlock {
  std::int64_t storeId = 0;
  std::string label;
  std::int64_t fromMin = 0;
  std::int64_t toMin = 0;
  std::int64_t breakMin = 0;
  std::int64_t breakStartMin = 0;
  bool operator==(const WorkBlock&) const = default;
};

struct ActualDay {
  std::int64_t personId = 0;
  std::string date;
  std::vector<WorkBlock> blocks;
  std::string note;
  bool operator==(const ActualDay&) const = default;
};

json::ReadResult read(const json::Value& v, WorkBlock& out);
json::ReadResult read(const json::Value& v, ActualDay& out);
void write(json::Writer& w, const WorkBlock& r);
void write(json::Writer& w, const ActualDay& r);

}  // namespace harvo::company
