// company_command on a realistic company kept in a real database file: 3 stores, 30 people and a
// year of duties. Times the month's view ("snapshot") and one small change ("duty", added and
// removed again), each through the command table as the page calls it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_program.hpp"
#include "bench_store.hpp"
#include "company_years.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "db/staff.hpp"
#include "json/write.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;

struct Program {
  bench::BenchFolder folder;
  bench::BenchProgram program{folder.path};  // closed before the folder goes

  db::Connection& conn() { return program.conn(); }

  json::Value call(std::string_view name, const std::string& args, double* ms = nullptr) {
    return program.call(name, args, ms);
  }

  json::Value company(std::string_view op, const std::string& payload, std::int64_t revision, double* ms = nullptr) {
    return call("company_command",
                R"({"op":")" + std::string(op) + R"(","payload":)" + payload +
                    R"(,"year":2026,"month":7,"revision":)" + std::to_string(revision) + "}",
                ms);
  }
};

std::int64_t int_of(const json::Value* v) {
  const std::int64_t* i = v ? v->if_int64() : nullptr;
  return i ? *i : 0;
}

std::int64_t revision_of(const json::Value& view) { return int_of(view.find("revision")); }

// Store 1 before company mode: ten people and a calendar row on every day of the year.
// Fixed rows into a fresh store: the writes are not checked, since none fails short of a bug.
void fill_first_store(db::Connection& conn) {
  for (int i = 0; i < 10; ++i) {
    model::StaffInput in;
    in.name = "職員" + std::to_string(i);
    in.employment = "part_time";
    in.status = "active";
    in.availableWeekdays = 127;
    in.roleIds = {1 + i % 4, 1 + (i + 1) % 4};
    in.hourlyWage = 1100 + i;
    (void)db::upsert_staff(conn, in, false);
  }
  auto tx = conn.transaction();
  for (int d = 0; d < 365; ++d) {
    std::string date = model::format_date_text(model::date_of_epoch_day(model::epoch_day({2026, 1, 1}) + d));
    (void)conn.execute("INSERT INTO calendar_day (date, kind, note) VALUES (?1, ?2, '')", date,
                       d % 7 == 0 ? "busy" : "normal");
  }
  (void)tx->commit();
}

// Every person, conditions confirmed, works about five days in seven at one of their stores, all year.
void add_year_of_duties(db::Connection& conn) {
  auto loaded = company::load_company_state(conn);
  company::Company c = std::move(**loaded);
  const std::int64_t first = model::epoch_day({2026, 1, 1});
  for (company::Person& p : c.people) {
    p.conditionsConfirmed = true;
    const std::int64_t store = p.memberships.empty() ? p.homeStoreId : p.memberships.front().storeId;
    for (int d = 0; d < 365; ++d) {
      if ((d + p.staff.id) % 7 < 2) continue;
      c.duties.push_back(bench::early_duty(c.nextId++, p.staff.id, store, first + d, 1 + (d + p.staff.id) % 3));
    }
  }
  if (auto saved = company::save_company_state(conn, c, c.revision, "一年分"); !saved) {
    std::printf("duties not saved: %s\n", saved.error().c_str());
    std::exit(1);
  }
}

void report(const char* what, std::vector<double> ms) {
  std::ranges::sort(ms);
  std::printf("  %-28s median %7.2f ms, best %7.2f ms\n", what, ms[ms.size() / 2], ms.front());
}

}  // namespace

void run_company_command_bench() {
  Program p;
  fill_first_store(p.conn());
  p.call("company_enable", "{}");
  std::int64_t rev = revision_of(p.company("snapshot", "null", 0));
  rev = revision_of(p.company("add_store", R"({"name":"駅前","templateId":1})", rev));
  rev = revision_of(p.company("add_store", R"({"name":"北口","templateId":1})", rev));
  for (int store = 2; store <= 3; ++store) {
    std::string names;
    for (int i = 0; i < 10; ++i) names += (i ? ",\"" : "\"") + std::string("新人") + std::to_string(store * 10 + i) + "\"";
    rev = revision_of(p.company("bulk_people", R"({"names":[)" + names + R"(],"storeId":)" + std::to_string(store) +
                                                   R"(,"templateId":null})",
                                rev));
  }
  add_year_of_duties(p.conn());
  auto doc = company::load_company_state(p.conn());
  const company::Company& c = **doc;
  rev = c.revision;
  std::printf("company_command, %zu stores, %zu people, %zu duties, July 2026 (%llu-byte document):\n",
              c.stores.size(), c.people.size(), c.duties.size(),
              static_cast<unsigned long long>(p.conn().query_value<std::string>("SELECT body FROM company_state")->size()));

  constexpr int kRuns = 15;
  std::vector<double> view_ms(kRuns), duty_ms(kRuns), delete_ms(kRuns);
  for (double& ms : view_ms) p.company("snapshot", "null", rev, &ms);

  // A duty added on a rest day, then removed again; each answers with the month's view.
  const company::Person& someone = c.people.back();
  const std::string duty = R"({"duty":{"id":0,"personId":)" + std::to_string(someone.staff.id) +
                           R"(,"storeId":)" + std::to_string(someone.homeStoreId) +
                           R"(,"date":"2026-07-21","patternId":null,"label":"","fromMin":600,"toMin":660,)"
                           R"("breakMin":0,"breakStartMin":600,"early":false,"restAfter":"none","locked":false,)"
                           R"("lateTask":null}})";
  for (int i = 0; i < kRuns; ++i) {
    json::Value view = p.company("duty", duty, rev, &duty_ms[i]);
    rev = revision_of(view);
    std::int64_t added = 0;
    for (const json::Value& d : view.find("duties")->as_array())
      if (d.find("date")->as_string() == "2026-07-21" && int_of(d.find("fromMin")) == 600)
        added = std::max(added, int_of(d.find("id")));
    rev = revision_of(p.company("delete_duty", R"({"id":)" + std::to_string(added) + "}", rev, &delete_ms[i]));
  }
  report("snapshot (the month's view)", view_ms);
  report("duty (a change and its view)", duty_ms);
  report("delete_duty", delete_ms);
}
