#pragma once

// The one issue record of the diagnoses, the conflict checks and the labour-law check. The core
// sends a severity, a kind code and plain numbers and references; the page makes the sentence.

#include <cstdint>
#include <optional>
#include <string>

#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::model {

struct Finding {
  std::optional<std::int64_t> fromMin;  // may pass 1439 for the next day
  std::optional<std::int64_t> toMin;
  std::optional<std::int64_t> otherStaffId;
  std::string severity;  // "blocking", "notice", "over", "check" or "watch"
  std::string kind;      // lower-case words joined by underscores
  std::optional<std::uint64_t> day;
  std::optional<std::string> date;
  std::optional<std::int64_t> roleId;
  std::optional<std::int64_t> staffId;
  std::optional<std::int64_t> patternId;
  std::optional<std::int64_t> groupId;
  std::optional<std::int64_t> count;
  std::optional<std::int64_t> count2;
  std::optional<std::int64_t> months;
  bool operator==(const Finding&) const = default;
};

Finding new_finding(std::string severity, std::string kind);
// The finding with its date set and, when a day index is given, its day; otherwise the day stays.
Finding finding_at_date(Finding f, std::string date, std::optional<std::uint64_t> day = std::nullopt);

void write(json::Writer& w, const Finding& f);
json::Value finding_value(const Finding& f);

}  // namespace harvo::model
