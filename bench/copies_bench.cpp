// Copies of a store of about 100 MB of ordinary rows: years of a large shop's shifts, actual work,
// wishes and monthly saved copies. Times start-up with its daily copy, make_backup, check_backup
// and restore_backup, each through the command table as the page calls them, beside the floor of
// SQLite's own quick_check of the copy.
//
// Each step runs in a child process of its own, so that its peak memory is its own and not what
// an earlier step left in the heap. A child starts as a copy of this process, so the floor of every
// figure is shown too: a child that does nothing, and a start-up whose daily copy is already taken,
// which each command's child makes before its command.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "bench_program.hpp"
#include "bench_store.hpp"
#include "db/open_store.hpp"
#include "json/write.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;
namespace fs = std::filesystem;

constexpr int kPeople = 240;
constexpr model::Date kFirstDay{2020, 1, 1};
constexpr int kYears = 6;
constexpr int kPatterns = 8;

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Figures {
  double ms = 0;
  double peak_mb = 0;
};

// Runs `step`, which answers its milliseconds or a negative number when it failed, in a forked
// child; the child's peak resident memory comes from its own usage as the parent reaps it. The
// parent holds no database connection across the fork.
template <class Step>
std::optional<Figures> in_child(Step&& step) {
  std::fflush(stdout);
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    const double ms = step();
    const bool sent = ms >= 0 && ::write(ends[1], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
    std::fflush(stdout);
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  Figures f;
  const bool got = pid > 0 && ::read(ends[0], &f.ms, sizeof f.ms) == static_cast<ssize_t>(sizeof f.ms);
  ::close(ends[0]);
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  f.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return f;
}

// The days from kFirstDay on, as the store writes them, with their weekday (0 = Sunday).
struct Day {
  std::string text;
  std::uint32_t weekday;
};

std::vector<Day> days_of_the_years() {
  std::vector<Day> days;
  const std::int64_t first = model::epoch_day(kFirstDay);
  const std::int64_t end = model::epoch_day({kFirstDay.year + kYears, kFirstDay.month, kFirstDay.day});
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
constexpr std::array<Shift, kPatterns> kShifts{{{540, 1020, 45},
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

// Everything after the store's own seed rows, as a shop using the program for years has it. The
// rows are plain inserts into a store our migrations made; one transaction, statements prepared once.
db::Result<Counts> fill(db::Connection& c) {
  using OptInt = std::optional<std::int64_t>;
  const std::vector<Day> days = days_of_the_years();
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
      "VALUES (?1, ?2, ?3, ?4, '2019-04-01', ?5, ?6, 0, ?7, 5, ?8, ?9, ?10, ?1)");
  db::Statement staff_role = write.prepare("INSERT INTO staff_role (staff_id, role_id) VALUES (?1, ?2)");
  for (std::int64_t id = 1; id <= kPeople; ++id) {
    const std::string employment = kEmployment[static_cast<std::size_t>(id) % kEmployment.size()];
    const bool full = employment == "full_time";
    const std::string name = std::string(kFamily[static_cast<std::size_t>(id) % kFamily.size()]) + " " +
                             kGiven[static_cast<std::size_t>(id) % kGiven.size()] + (id > 80 ? std::to_string(id) : "");
    const std::string born = std::to_string(1960 + id % 45) + "-0" + std::to_string(1 + id % 9) + "-15";
    write(staff, id, name, employment, id % 10 == 0 ? "retired" : "active", born, id % 3 == 0 ? 62 : 127,
          full ? 22 : 12 + id % 8, full ? OptInt() : OptInt(1100 + id % 20 * 10),
          full ? OptInt(240000 + id % 10 * 5000) : OptInt(), 300 + id % 5 * 100);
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
  for (std::int64_t id = 1; id <= kPeople; ++id) {
    for (std::size_t d = 0; d < days.size(); ++d) {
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
  for (int y = kFirstDay.year; y < kFirstDay.year + kYears; ++y) {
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

double file_mb(const fs::path& p) {
  std::error_code ec;
  const auto bytes = fs::file_size(p, ec);
  return ec ? 0 : static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::string path_arg(const fs::path& p) {
  std::string out = R"({"path":)";
  json::append_string(out, p.string());
  return out + "}";
}

// SQLite's own quick_check of a file through a plain read-only connection, as its shell runs it.
double quick_check(const fs::path& file) {
  const auto t0 = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  std::string answer;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    (void)sqlite3_exec(
        db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "";
          return 0;
        },
        &answer, nullptr);
  }
  sqlite3_close(db);
  const double ms = ms_since(t0);
  if (answer != "ok") {
    std::printf("quick_check of the copy: %s\n", answer.c_str());
    return -1;
  }
  return ms;
}

// Runs one step in its child and prints its figures; nothing when it failed, which is said.
template <class Step>
std::optional<Figures> measured(const char* what, Step&& step) {
  const auto f = in_child(std::forward<Step>(step));
  if (f) {
    std::printf("  %-40s %9.1f ms %8.1f MB\n", what, f->ms, f->peak_mb);
  } else {
    std::printf("  %s failed\n", what);
  }
  return f;
}

}  // namespace

void run_copies_bench() {
  const bench::BenchFolder data;
  const bench::BenchFolder user;
  const fs::path store = data.path / "shift.db";
  const fs::path copy = user.path / "控え.hrvbk";

  // Made in a child too, so that this process stays small for the children forked after it.
  const auto made = in_child([&]() -> double {
    const auto t0 = std::chrono::steady_clock::now();
    auto c = db::open_and_migrate(store);
    if (!c || !c->exec("PRAGMA cache_size = -262144")) return -1;
    auto n = fill(*c);
    if (!n) {
      std::printf("copies: the store was not made: %s\n", n.error().message.c_str());
      return -1;
    }
    *c = db::Connection();  // folds the log into the file
    std::printf("copies of a %.1f MB store (%d people, %d years: %lld shifts, %lld days of actual work, %lld wishes, "
                "a saved copy of each month), made in %.1f s:\n",
                file_mb(store), kPeople, kYears, static_cast<long long>(n->shifts), static_cast<long long>(n->worked),
                static_cast<long long>(n->wishes), ms_since(t0) / 1000);
    return 0;
  });
  if (!made) return;

  const bool floors = measured("a child that does nothing (the floor)", [] { return 0.0; }) &&
                      measured("start-up with its daily copy",
                               [&] {
                                 double ms = 0;
                                 bench::BenchProgram p(data.path, &ms);
                                 return fs::exists(data.path / "backup") ? ms : -1;
                               }) &&
                      measured("start-up, the copy already taken", [&] {
                        double ms = 0;
                        bench::BenchProgram p(data.path, &ms);
                        return ms;
                      });
  if (!floors) return;
  // Each command's child starts the program on the data folder first, as the page finds it.
  auto command = [&](const char* name, const char* answer_kind = nullptr) {
    return measured(name, [&] {
      bench::BenchProgram p(data.path);
      double ms = 0;
      const json::Value answer = p.call(name, path_arg(copy), &ms);
      if (!answer_kind) return ms;
      const json::Value* kind = answer.find("kind");
      return kind && kind->as_string() == answer_kind ? ms : -1;
    });
  };
  if (!command("make_backup")) return;
  const auto quick = measured("quick_check of the copy (the floor)", [&] { return quick_check(copy); });
  const auto check = command("check_backup", "ok");
  const auto restore = command("restore_backup");
  if (!quick || !check || !restore) return;
  std::printf("  (the copy is %.1f MB)\n", file_mb(copy));
  std::printf("  check_backup / quick_check   %6.1f x\n", check->ms / quick->ms);
  std::printf("  restore_backup / quick_check %6.1f x\n", restore->ms / quick->ms);
}
