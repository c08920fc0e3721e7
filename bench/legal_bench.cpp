// The labour-law report and the work report of a 30-staff store whose report window spans a whole
// agreement year: the report month of March with twelve-month averages reads thirteen months, each
// with its plan input built anew. Every staff member works about five days a week in every month,
// some days with recorded actual work.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_store.hpp"
#include "commands/dispatcher.hpp"
#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "json/parse.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;

// Runs `f` exactly `runs` times and times each call alone on the steady clock, so one slow first
// run shows in the worst figure without raising the best. With `runs` at zero it returns {1e300,
// 0}.
template <class F>
std::pair<double, double> best_and_worst_millis(F&& f, int runs) {
  // Starting at 1e300 and at 0 means the first run always replaces both figures.
  double best = 1e300;
  double worst = 0;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ms);
    worst = std::max(worst, ms);
  }
  return {best, worst};
}

}  // namespace

// Fills one fresh store with 30 staff and a cell for every staff member on every day from
// 2025-02-01 to 2026-04-30, then times three report commands for March 2026 through the
// dispatcher.
void run_legal_bench() {
  harvo::bench::BenchStore store;
  startup::Db db;
  db.data_dir = store.folder;
  // The connection moves into `db`, which every write below and every command invoked through
  // `services` then uses.
  db.conn = std::move(store.conn);

  // Fixed rows into a fresh store: the writes are not checked, since none fails short of a bug.
  auto tx = db.conn.transaction();
  (void)db.conn.exec("DELETE FROM staff");
  // Every sixth member gets a 2009 birthday in month 1 + i % 9. For example, i = 12 gives
  // 2009-04-15 and i = 18 gives 2009-01-15; everyone else gets 1990-01-01. Wages run from 1100 to
  // 1129.
  for (int i = 0; i < 30; ++i) {
    (void)db.conn.execute("INSERT INTO staff (name, hourly_wage, commute_fee, birthday) VALUES (?1, ?2, 400, ?3)",
                          "スタッフ" + std::to_string(i), 1100 + i,
                          i % 6 == 0 ? std::string("2009-0") + std::to_string(1 + i % 9) + "-15" : std::string("1990-01-01"));
  }
  auto ids = *db.conn.query_list("SELECT id FROM staff ORDER BY id", [](const db::Statement& st) { return st.get<std::int64_t>(0); });
  // Fourteen months of cells, February 2025 to April 2026.
  const std::int64_t first = model::epoch_day({2025, 2, 1});
  const std::int64_t last = model::epoch_day({2026, 4, 30});
  std::size_t cells = 0;
  std::size_t actual = 0;
  for (std::size_t s = 0; s < ids.size(); ++s) {
    for (std::int64_t d = first; d <= last; ++d) {
      const std::string date = model::format_date_text(model::date_of_epoch_day(d));
      // Each member rests when (d + s) % 7 < 2, which gives two days in seven, shifted by s so the
      // staff rest on different days. Of the working cells, those with s % 3 == 0 are custom
      // times; for example s = 3 with (d + 3) % 5 == 4 gives 720–1380. The rest use the second or
      // third pattern, since offset 0 never reaches that branch.
      if ((d + static_cast<std::int64_t>(s)) % 7 < 2) {
        (void)db.conn.execute("INSERT INTO shift_assignment (staff_id, date, kind) VALUES (?1, ?2, 'rest')", ids[s], date);
      } else if (s % 3 == 0) {
        (void)db.conn.execute(
            "INSERT INTO shift_assignment (staff_id, date, kind, from_min, to_min, break_min) VALUES (?1, ?2, 'custom', ?3, ?4, 60)",
            ids[s], date, 540 + static_cast<int>(s % 4) * 60, 1140 + static_cast<int>((d + s) % 5) * 60);
      } else {
        (void)db.conn.execute("INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) "
                              "VALUES (?1, ?2, 'pattern', (SELECT id FROM shift_pattern ORDER BY id LIMIT 1 OFFSET ?3))",
                              ids[s], date, static_cast<int>(s % 3));
      }
      // Counts rest cells too, so `cells` is staff × days.
      ++cells;
      // Actual work is recorded on about one cell in eleven, wherever (7d + s) % 11 == 0.
      if ((d * 7 + static_cast<std::int64_t>(s)) % 11 == 0) {
        (void)db.conn.execute("INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) "
                              "VALUES (?1, ?2, 1, 600, 1380, 45, '')",
                              ids[s], date);
        ++actual;
      }
    }
  }
  (void)db.conn.exec("INSERT INTO legal_setting (key, value) VALUES ('total_avg_months', '12'), ('has_36', '1'), "
                     "('special_clause', '1') ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  (void)tx->commit();

  commands::Services services;
  services.db = &db;
  commands::Dispatcher dispatcher;
  std::printf("labour law and cost (30 staff, %zu cells, %zu actual records), best / worst of 10:\n", cells, actual);
  // Only the last of the ten runs sets `bytes` and `error`. If an earlier run failed and a later
  // one succeeded, the message from the earlier failure is still printed.
  for (auto [name, args] : {std::pair{"legal_report", R"({"year":2026,"month":3,"basis":"plan"})"},
                            std::pair{"legal_report", R"({"year":2026,"month":3,"basis":"actual"})"},
                            std::pair{"work_report", R"({"year":2026,"month":3,"basis":"actual"})"}}) {
    json::Value v = *json::parse(args);
    std::size_t bytes = 0;
    std::string error;
    auto [best, worst] = best_and_worst_millis(
        [&] {
          auto reply = dispatcher.invoke(name, v, services);
          bytes = reply ? reply->size() : 0;
          if (!reply) error = reply.error();
        },
        10);
    std::printf("  %-13s %-44s %8.1f ms / %8.1f ms  %zu bytes%s%s\n", name, args, best, worst, bytes,
                error.empty() ? "" : "  error: ", error.c_str());
  }
}
