#pragma once

// A company as a chain that has used company mode for a long time has it: 3 stores of 80 people,
// the first with the years of rows it had before company mode, which its copy inside the document
// carries, and every person working about five days in seven at their home store. Most of the
// document is duties, so its length follows the number of days.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "bench_program.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "model/calendar.hpp"

namespace harvo::bench {

inline constexpr int kCompanyStores = 3;
inline constexpr int kCompanyPeoplePerStore = 80;

inline std::int64_t revision_of(const json::Value& view) {
  const json::Value* r = view.find("revision");
  const std::int64_t* i = r ? r->if_int64() : nullptr;
  return i ? *i : 0;
}

// One company operation on the month the benchmarks show.
inline std::string company_args(std::string_view op, const std::string& payload, std::int64_t revision) {
  return R"({"op":")" + std::string(op) + R"(","payload":)" + payload + R"(,"year":2026,"month":7,"revision":)" +
         std::to_string(revision) + "}";
}

inline json::Value company(BenchProgram& p, std::string_view op, const std::string& payload, std::int64_t revision) {
  return p.call("company_command", company_args(op, payload, revision));
}

// A duty of the early pattern as the company benchmarks give it: 9:00 to 17:00 with an hour's
// break at noon.
inline company::Duty early_duty(std::int64_t id, std::int64_t person, std::int64_t store, std::int64_t day,
                                std::int64_t pattern) {
  company::Duty duty;
  duty.id = id;
  duty.personId = person;
  duty.storeId = store;
  duty.date = model::format_date_text(model::date_of_epoch_day(day));
  duty.patternId = pattern;
  duty.label = "早番";
  duty.fromMin = 540;
  duty.toMin = 1020;
  duty.breakMin = 60;
  duty.breakStartMin = 720;
  return duty;
}

// Fills the program's empty store with such a company over `days` days from 2022-05-01.
inline void fill_company(BenchProgram& p, int days) {
  const std::string day_list = "(WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < " +
                               std::to_string(days - 1) + ") SELECT i FROM d) AS d";
  const std::string worked = " FROM staff AS s, " + day_list + " WHERE (s.id + d.i) % 7 >= 2";
  const std::string first_store =
      "BEGIN; "
      "INSERT INTO staff (name) SELECT '店員' || i FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
      "FROM n WHERE i < " + std::to_string(kCompanyPeoplePerStore) + ") SELECT i FROM n); "
      "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) SELECT s.id, date('2022-05-01', '+' || d.i || "
      "' days'), 'pattern', 1 + (s.id + d.i) % 3" + worked + "; "
      "INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) SELECT s.id, "
      "date('2022-05-01', '+' || d.i || ' days'), 1, 540, 1020 + d.i % 4 * 15, 60, ''" + worked + "; COMMIT";
  if (auto r = p.conn().exec(first_store); !r) {
    std::printf("company: the first store was not filled: %s\n", r.error().message.c_str());
    std::exit(1);
  }
  p.call("company_enable", "{}");
  std::int64_t rev = revision_of(company(p, "snapshot", "null", 0));
  for (int store = 2; store <= kCompanyStores; ++store) {
    rev = revision_of(company(p, "add_store", R"({"name":"店)" + std::to_string(store) + R"(","templateId":1})", rev));
  }
  for (int store = 2; store <= kCompanyStores; ++store) {
    std::string names;
    for (int i = 0; i < kCompanyPeoplePerStore; ++i) {
      names += (i ? ",\"" : "\"") + std::string("社員") + std::to_string(store * 1000 + i) + "\"";
    }
    rev = revision_of(company(p, "bulk_people", R"({"names":[)" + names + R"(],"storeId":)" + std::to_string(store) +
                                                    R"(,"templateId":null})",
                              rev));
  }
  auto loaded = company::load_company_state(p.conn());
  company::Company c = std::move(**loaded);
  const std::int64_t first = model::epoch_day({2022, 5, 1});
  for (company::Person& person : c.people) {
    person.conditionsConfirmed = true;
    for (int d = 0; d < days; ++d) {
      if ((d + person.staff.id) % 7 < 2) continue;
      c.duties.push_back(early_duty(c.nextId++, person.staff.id, person.homeStoreId, first + d,
                                    1 + (d + person.staff.id) % 3));
    }
  }
  if (auto saved = company::save_company_state(p.conn(), c, c.revision, "これまでの分"); !saved) {
    std::printf("company: the duties were not saved: %s\n", saved.error().c_str());
    std::exit(1);
  }
}

}  // namespace harvo::bench
