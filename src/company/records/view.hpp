#pragma once

// The month of the company as the company screens draw it: one record built afresh from the saved
// document for every call, never read back. Replies list every object's keys in ascending byte
// order; the structs keep the order in which the fields are built.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/records.hpp"
#include "db/conditions.hpp"
#include "engine/staffing_table.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/scheduling_rules.hpp"
#include "model/store_records.hpp"

namespace harvo::company {

// One member store as its own tables show it. `rules` are the stored rules: their pairs hold the
// store's own staff ids, not person ids.
struct StoreDetail {
  std::int64_t id = 0;
  std::string name;
  model::Store store;
  std::vector<model::Role> roles;
  std::vector<model::ShiftPattern> patterns;
  model::SchedulingRules rules;
  std::vector<model::NeedCell> needs;  // day kind "normal"
  std::vector<db::CalendarDay> calendar;
  bool operator==(const StoreDetail&) const = default;
};

// One concern of the month: kind "constraint" (a saved duty fails a check; all four ids set) or
// "shortage" (a store day lacks people; date and storeId set).
struct CompanyIssue {
  std::string kind;
  std::string message;
  std::optional<std::string> date;
  std::optional<std::int64_t> personId;
  std::optional<std::int64_t> storeId;
  std::optional<std::int64_t> dutyId;
  bool operator==(const CompanyIssue&) const = default;
};

// One person's duties of the month.
struct PersonSummary {
  std::int64_t personId = 0;
  std::int64_t minutes = 0;     // sum of toMin - fromMin - breakMin
  std::int64_t earlyCount = 0;  // early duties
  std::int64_t days = 0;        // different dates
  std::int64_t helpCount = 0;   // duties away from the home store
  bool operator==(const PersonSummary&) const = default;
};

// One member store's staffing tables, one per day of the month.
struct StoreDays {
  std::int64_t storeId = 0;
  std::vector<engine::DayStaffing> days;
  bool operator==(const StoreDays&) const = default;
};

// One kept version: before the operation named by `label` the document was that row's text.
struct HistoryEntry {
  std::int64_t id = 0;
  std::string label;
  std::string madeAt;  // YYYY-MM-DD HH:MM:SS, local time
  bool operator==(const HistoryEntry&) const = default;
};

struct CompanyView {
  std::int64_t revision = 0;
  std::vector<StoreDetail> stores;
  std::vector<Person> people;
  std::vector<Duty> duties;         // of the month
  std::vector<model::DayWish> wishes;  // of the month
  std::int64_t defaultTravelMinutes = 0;
  std::vector<Travel> travel;
  std::vector<EarlyPattern> earlyPatterns;
  PlanningPolicy planningPolicy;
  std::vector<CompanyIssue> issues;
  std::vector<PersonSummary> summaries;
  std::vector<StoreDays> coverage;
  std::vector<HistoryEntry> history;
};

void write(json::Writer& w, const StoreDetail& r);
void write(json::Writer& w, const CompanyIssue& r);
void write(json::Writer& w, const PersonSummary& r);
void write(json::Writer& w, const StoreDays& r);
void write(json::Writer& w, const HistoryEntry& r);
void write(json::Writer& w, const CompanyView& r);

// The view as a reply value: every object's keys in ascending byte order.
json::Value company_view_to_value(const CompanyView& view);

}  // namespace harvo::company
