// The store's list commands on a large shop: 200 staff with weekly hours and roles, a calendar
// row on every day of a year, and scheduling rules with a date need on every day. Each list is
// answered through the command table, as the page calls it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_store.hpp"
#include "commands/dispatcher.hpp"
#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"
#include "json/parse.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;

template <class F>
double best_millis(F&& f, int runs = 20) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ms);
  }
  return best;
}

}  // namespace

void run_store_lists_bench() {
  harvo::bench::BenchStore store;
  startup::Db db;
  db.data_dir = store.folder;
  db.conn = std::move(store.conn);

  for (int i = 0; i < 200; ++i) {
    model::StaffInput in;
    in.name = "スタッフ" + std::to_string(i);
    in.employment = "part";
    in.status = i % 10 == 0 ? "retired" : "active";
    in.availableWeekdays = 127;
    in.weeklyHours = model::WeekOfRanges(7, std::vector<model::TimeRange>{{540, 720}, {780, 1020}});
    in.roleIds = {1 + i % 4, 1 + (i + 1) % 4};
    in.hourlyWage = 1100 + i;
    if (auto r = db::upsert_staff(db.conn, in, false); !r) std::printf("staff not saved: %s\n", r.error().message.c_str());
  }
  // Fixed rows into a fresh store: the writes are not checked, since none fails short of a bug.
  auto tx = db.conn.transaction();
  std::string rules = R"({"dateNeeds":[)";
  for (int d = 0; d < 365; ++d) {
    std::string date = model::format_date_text(model::date_of_epoch_day(model::epoch_day({2026, 1, 1}) + d));
    (void)db.conn.execute("INSERT INTO calendar_day (date, kind, note) VALUES (?1, ?2, '')", date,
                          d % 7 == 0 ? "busy" : "quiet");
    rules += (d ? "," : "") + std::string(R"({"date":")") + date + R"(","needs":[[540,720,3,[[1,1]]]]})";
  }
  rules += "]}";
  (void)db.conn.execute("INSERT INTO scheduling_rules (id, body) VALUES (1, ?1)", rules);
  (void)tx->commit();

  commands::Services services;
  services.db = &db;
  commands::Dispatcher dispatcher;
  std::printf("store lists (200 staff, a year of calendar rows and date needs), best of 20:\n");
  for (auto [name, args] : {std::pair{"list_staff", R"({"includeRetired":true})"}, std::pair{"list_roles", "{}"},
                            std::pair{"list_patterns", "{}"}, std::pair{"list_coverage_groups", "{}"},
                            std::pair{"list_calendar", R"({"year":2026,"month":7})"},
                            std::pair{"get_scheduling_rules", "{}"}, std::pair{"role_usage", R"({"id":1})"}}) {
    json::Value v = *json::parse(args);
    std::size_t bytes = 0;
    double ms = best_millis([&] {
      auto reply = dispatcher.invoke(name, v, services);
      bytes = reply ? reply->size() : 0;
    });
    std::printf("  %-22s %8.3f ms  (%zu bytes)\n", name, ms, bytes);
  }
}
