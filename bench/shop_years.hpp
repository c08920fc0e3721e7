#pragma once

// The rows of a large shop that has used the program for years: its people, roles and patterns,
// every day's shift, actual work and some wishes, and a saved copy of each month's schedule, as
// the commands leave them. Plain inserts into a store our migrations made; one transaction,
// statements prepared once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "model/calendar.hpp"

namespace harvo::bench {

inline constexpr model::Date kFirstDay{2020, 1, 1};
inline constexpr int kPatterns = 8;

// The days from kFirstDay on, as the store writes them, with their weekday (0 = Sunday).
struct Day {
  std::string text;
  std::uint32_t weekday;
};

inline std::vector<Day> days_of_the_years(int years) {
  std::vector<Day> days;
  const std::int64_t first = model::epoch_day(kFirstDay);
  const std::int64_t end = model::epoch_day({kFirstDay.year + years, kFirstDay.month, kFirstDay.day});
  for (std::int64_t d = first; d < end; ++d) {
    const model::Date date = model::date_of_epoch_day(d);
    days.push_back({model::format_date_text(date), model::weekday_of_date(date)});
  }
  return days;
}

struct Shift {
  std::int64_t start;
  std::int64_t end;
  std::int64_t rest;
};

// The store's patterns: the three our migrations seed, then those added here.
inline constexpr std::array<Shift, kPatterns> kShifts{{{540, 1020, 45},
                                                {840, 1320, 45},
                                                {540, 1080, 60},
                                                {420, 780, 0},
                                                {660, 1140, 60},
                                                {1020, 1320, 0},
                                                {1140, 1380, 30},
                                                {780, 1080, 0}}};

struct Counts {
  std::int64_t shifts = 0;
  std::int64_t worked = 0;
  std::int64_t wishes = 0;
};

// Prepared statements run with their values; the first failure is kept and everything after it
// is skipped, so that the fill reads as the rows it writes.
struct Rows {
  db::Connection& conn;
  std::optional<Error> failed;

  db::Statement prepare(std::string_view sql) {
    auto st = conn.prepare(sql);
    if (st) return std::move(*st);
    if (!failed) failed = st.error();
    return {};
  }
  template <class... A>
  void operator()(db::Statement& st, const A&... args) {
    if (failed || !st) return;
    if (auto b = st.bind_all(args...); !b) {
      failed = b.error();
    } else if (auto r = st.run(); !r) {
      failed = r.error();
    }
  }
};

// The days a person works at the shop, as indexes into the days of the years: [first, end).
struct Tenure {
  std::size_t first = 0;
  std::size_t end = 0;
};

// A shop keeps `on_staff` places: as one person leaves, the next takes the place, so that over
// `days` days `people` have worked there. Each place is held in turn for even shares of the days,
// and the places change hands on days of their own, not all at once. With as many places as
// people, everyone works every day.
inline Tenure tenure_of(std::int64_t id, int people, int on_staff, std::size_t days) {
  if (on_staff >= people) return {0, days};
  const auto place = static_cast<std::size_t>((id - 1) % on_staff);
  const auto turn = static_cast<std::size_t>((id - 1) / on_staff);
  const std::size_t turns = (static_cast<std::size_t>(people) - 1 - place) / static_cast<std::size_t>(on_staff) + 1;
  const std::size_t share = days / turns;
  const std::size_t stagger = place * share / static_cast<std::size_t>(on_staff);
  auto change = [&](std::size_t k) { return k == 0 ? 0 : k == turns ? days : k * share + stagger; };
  return {change(turn), change(turn + 1)};
}

// Everything after the store's own seed rows, as a shop of `people` using the program for `years`
// from kFirstDay has it, `on_staff` of them at a time (all of them when it is 0).
inline db::Result<Counts> fill_shop_years(db::Connection& c, int people, int years, int on_staff = 0) {
  if (on_staff <= 0) on_staff = people;
  using OptInt = std::optional<std::int64_t>;
  const std::vector<Day> days = days_of_the_years(years);
  Counts n;
  auto tx = c.transaction();
  if (!tx) return std::unexpected(tx.error());
  if (auto r = c.exec("UPDATE store SET name = '駅前店', setup_step = 9; "
                      "INSERT INTO role (name, sort_order) VALUES ('レジ', 5), ('仕込み', 6); "
                      "INSERT INTO shift_pattern (name, start_min, end_min, break_min, sort_order) VALUES "
                      "('朝番', 420, 780, 0, 4), ('中番', 660, 1140, 60, 5), ('夕番', 1020, 1320, 0, 6), "
                      "('夜番', 1140, 1380, 30, 7), ('午後', 780, 1080, 0, 8); "
                      "INSERT INTO need_default (store_id, day_kind, role_id, pattern_id, count) VALUES "
                      "(1, 'normal', 5, 4, 1), (1, 'busy', 5, 4, 2), (1, 'busy', 6, 5, 1), (1, 'quiet', 5, 8, 1);");
      !r) {
    return std::unexpected(r.error());
  }
  Rows write{c, std::nullopt};

  constexpr std::array<const char*, 10> kFamily{"佐藤", "鈴木", "高橋", "田中", "伊藤",
                                                "渡辺", "山本", "中村", "小林", "加藤"};
  constexpr std::array<const char*, 16> kGiven{"花子", "太郎", "美咲", "翔太", "陽菜", "大輔", "彩",   "健一",
                                               "結衣", "拓海", "真央", "蓮",   "優奈", "悠斗", "さくら", "誠"};
  constexpr std::array<const char*, 4> kEmployment{"part_time", "part_time", "full_time", "part"};
  db::Statement staff = write.prepare(
      "INSERT INTO staff (id, name, employment, status, started_on, birthday, available_weekdays, fixed_weekdays, "
      "desired_days, max_consecutive, hourly_wage, monthly_wage, commute_fee, sort_order) "
      "VALUES (?1, ?2, ?3, ?4, ?11, ?5, ?6, 0, ?7, 5, ?8, ?9, ?10, ?1)");
  db::Statement staff_role = write.prepare("INSERT INTO staff_role (staff_id, role_id) VALUES (?1, ?2)");
  for (std::int64_t id = 1; id <= people; ++id) {
    const std::string employment = kEmployment[static_cast<std::size_t>(id) % kEmployment.size()];
    const bool full = employment == "full_time";
    const std::string name = std::string(kFamily[static_cast<std::size_t>(id) % kFamily.size()]) + " " +
                             kGiven[static_cast<std::size_t>(id) % kGiven.size()] + (id > 80 ? std::to_string(id) : "");
    const std::string born = std::to_string(1960 + id % 45) + "-0" + std::to_string(1 + id % 9) + "-15";
    const Tenure tenure = tenure_of(id, people, on_staff, days.size());
    const bool left = tenure.end < days.size();
    write(staff, id, name, employment, left || id % 10 == 0 ? "retired" : "active", born, id % 3 == 0 ? 62 : 127,
          full ? 22 : 12 + id % 8, full ? OptInt() : OptInt(1100 + id % 20 * 10),
          full ? OptInt(240000 + id % 10 * 5000) : OptInt(), 300 + id % 5 * 100,
          tenure.first == 0 ? std::string("2019-04-01") : days[tenure.first].text);
    write(staff_role, id, 3 + id % 4);
    if (id % 3 == 0) write(staff_role, id, 1 + id % 2);
  }

  db::Statement calendar = write.prepare("INSERT INTO calendar_day (date, kind, note) VALUES (?1, ?2, ?3)");
  db::Statement need = write.prepare("INSERT INTO need_override (date, role_id, pattern_id, count) VALUES (?1, ?2, ?3, ?4)");
  for (const Day& day : days) {
    const bool busy = day.weekday == 5 || day.weekday == 6;
    write(calendar, day.text, busy ? "busy" : day.weekday == 2 ? "quiet" : "normal", day.text.ends_with("-25") ? "棚卸し" : "");
    if (busy) {
      write(need, day.text, 3, 1, 3);
      write(need, day.text, 4, 2, 2);
    }
  }

  db::Statement assignment = write.prepare(
      "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, break_min) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  db::Statement actual = write.prepare(
      "INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) "
      "VALUES (?1, ?2, 1, ?3, ?4, ?5, ?6)");
  db::Statement wish = write.prepare("INSERT INTO day_wish (staff_id, date, kind, from_min, to_min) VALUES (?1, ?2, ?3, ?4, ?5)");
  for (std::int64_t id = 1; id <= people; ++id) {
    const Tenure tenure = tenure_of(id, people, on_staff, days.size());
    for (std::size_t d = tenure.first; d < tenure.end; ++d) {
      const std::string& date = days[d].text;
      const std::int64_t turn = static_cast<std::int64_t>(d) + id;
      ++n.shifts;
      if (turn % 7 < 2) {
        write(assignment, id, date, "rest", OptInt(), OptInt(), OptInt(), OptInt());
        continue;
      }
      const Shift& s = kShifts[static_cast<std::size_t>(turn % kPatterns)];
      const bool custom = turn % 11 == 0;
      const std::int64_t start = s.start + (custom ? 30 : 0);
      if (custom) {
        write(assignment, id, date, "custom", OptInt(), start, s.end, s.rest);
      } else {
        write(assignment, id, date, "pattern", turn % kPatterns + 1, OptInt(), OptInt(), OptInt());
      }
      write(actual, id, date, start, s.end + turn % 4 * 15, s.rest, turn % 29 == 0 ? "遅刻 10分" : "");
      ++n.worked;
      if (turn % 10 == 0) {
        const bool time = turn % 30 == 0;
        write(wish, id, date, time ? "time" : turn % 20 == 0 ? "must_rest" : "prefer_rest", time ? OptInt(600) : OptInt(),
              time ? OptInt(1020) : OptInt());
        ++n.wishes;
      }
    }
  }

  // The program keeps a copy of a month's schedule before the month is made again: one a month.
  db::Statement copy = write.prepare("INSERT INTO shift_backup (id, year, month, note) VALUES (?1, ?2, ?3, '作り直す前')");
  db::Statement copy_rows = write.prepare(
      "INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, "
      "break_min) SELECT ?1, staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min "
      "FROM shift_assignment WHERE date BETWEEN ?2 AND ?3");
  std::int64_t copies = 0;
  for (int y = kFirstDay.year; y < kFirstDay.year + years; ++y) {
    for (std::uint32_t m = 1; m <= 12; ++m) {
      write(copy, ++copies, y, static_cast<std::int64_t>(m));
      const std::string month = model::format_date_text({y, m, 1}).substr(0, 8);
      write(copy_rows, copies, month + "01", month + "31");
    }
  }
  if (write.failed) return std::unexpected(*write.failed);
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return n;
}

}  // namespace harvo::bench
