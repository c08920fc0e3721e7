#pragma once

// The records inside the two month reports of the company: a person's work on one date, and the
// share of the labour cost that falls on each member store. They exist only in replies: built for
// one request, written as JSON values, never stored or read back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/records/actual_day.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "legal/labour_check.hpp"
#include "model/replies.hpp"

namespace harvo::company {

struct WorkDay {
  std::int64_t personId = 0;
  std::string date;
  std::vector<WorkBlock> planned;  // the duties of the date, in the document's duty order
  std::vector<WorkBlock> blocks;   // what counts on the report's basis
  bool recorded = false;           // an actual day exists, whatever the basis
  std::optional<ActualDay> actual;
  std::string note;
  bool operator==(const WorkDay&) const = default;
};

struct StoreStaffTotal {
  std::int64_t personId = 0;
  std::int64_t minutes = 0;
  std::uint64_t days = 0;
  std::int64_t total = 0;
  bool operator==(const StoreStaffTotal&) const = default;
};

struct StoreTotal {
  std::int64_t storeId = 0;
  std::int64_t minutes = 0;
  std::int64_t total = 0;
  std::vector<StoreStaffTotal> staff;
  bool operator==(const StoreTotal&) const = default;
};

void write(json::Writer& w, const WorkDay& r);
void write(json::Writer& w, const StoreStaffTotal& r);
void write(json::Writer& w, const StoreTotal& r);

// Each value lists its members in the order of the record; the reports sort every object's keys
// once, when the whole reply is assembled.
json::Value work_day_to_value(const WorkDay& r);
json::Value legal_report_to_value(const legal::LegalReport& r);
json::Value legal_month_row_to_value(const legal::LegalMonthRow& r);
json::Value average_detail_to_value(const legal::AverageDetail& r);
json::Value cost_row_to_value(const model::CostRow& r);
json::Value store_total_to_value(const StoreTotal& r);
json::Value store_staff_total_to_value(const StoreStaffTotal& r);

}  // namespace harvo::company
