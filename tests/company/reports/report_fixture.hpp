#pragma once

// Small company documents for the report tests: persons, duties and actual blocks written in one
// line each, and member settings that differ only where a test needs them to.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/records.hpp"
#include "company/reports/member_settings.hpp"
#include "legal/labour_cost.hpp"

namespace harvo::testing {

inline company::Person person(std::int64_t id, std::string name, std::int64_t home,
                              std::optional<std::int64_t> hourly = 1000) {
  company::Person p;
  p.staff.id = id;
  p.staff.name = std::move(name);
  p.staff.hourlyWage = hourly;
  p.homeStoreId = home;
  p.memberships.push_back({home, {}});
  return p;
}

inline company::WorkBlock block(std::int64_t store, std::int64_t from, std::int64_t to, std::int64_t brk = 0,
                                std::optional<std::int64_t> break_start = std::nullopt, std::string label = "勤務") {
  return {store, std::move(label), from, to, brk, break_start.value_or(from)};
}

inline company::Duty duty(std::int64_t id, std::int64_t person, std::int64_t store, std::string date, std::int64_t from,
                          std::int64_t to, std::int64_t brk = 0, std::optional<std::int64_t> break_start = std::nullopt) {
  company::Duty d;
  d.id = id;
  d.personId = person;
  d.storeId = store;
  d.date = std::move(date);
  d.label = "勤務" + std::to_string(id);
  d.fromMin = from;
  d.toMin = to;
  d.breakMin = brk;
  d.breakStartMin = break_start.value_or(from);
  return d;
}

inline company::Branch store(std::int64_t id, std::string name = "") {
  company::Branch b;
  b.id = id;
  b.name = name.empty() ? "店" + std::to_string(id) : std::move(name);
  return b;
}

// Two stores (1 and 2) with default settings; the document is of the current format.
inline company::Company two_store_company() {
  company::Company c;
  c.format = 2;
  c.revision = 7;
  c.stores = {store(1), store(2)};
  c.actualDays = std::vector<company::ActualDay>{};
  return c;
}

inline company::MemberSettingsMap default_settings(std::initializer_list<std::int64_t> ids) {
  company::MemberSettingsMap out;
  for (std::int64_t id : ids) {
    model::LegalSettings s;
    out[id] = {s, legal::wage_rates_from_settings(s)};
  }
  return out;
}

}  // namespace harvo::testing
