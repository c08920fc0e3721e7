#pragma once

// One planned piece of work: a person at a store on a date. Times are minutes after midnight of
// `date` (1440 and more fall on the next day). Wishes are the store's own DayWish record, with
// staffId holding the person id.

#include <cstdint>
#include <optional>
#include <string>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/store_records.hpp"

namespace harvo::company {

using DayWish = model::DayWish;

struct Duty {
  std::int64_t id = 0;  // 0 in a payload: not yet in the document
  std::int64_t personId = 0;
  std::int64_t storeId = 0;
  std::string date;
  std::optional<std::int64_t> patternId;  // none: times of its own
  std::string label;
  std::int64_t fromMin = 0;
  std::int64_t toMin = 0;
  std::int64_t breakMin = 0;
  std::int64_t breakStartMin = 0;
  bool early = false;
  std::string restAfter = "none";  // "none", "next_day" or "after_end"
  bool locked = false;
  std::optional<std::string> lateTask;  // "closing" or "cleaning"
  bool operator==(const Duty&) const = default;
};

json::ReadResult read(const json::Value& v, Duty& out);
void write(json::Writer& w, const Duty& r);

}  // namespace harvo::company
