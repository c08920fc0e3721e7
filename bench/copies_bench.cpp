// Copies of a store of some 34 MB of ordinary rows: ten years of a shop of 120 people, 50 of them
// at a time, with their shifts, actual work, wishes and monthly saved copies. Times start-up with its
// daily copy, make_backup, check_backup and restore_backup, each through the command table as the
// page calls them, beside the floor of SQLite's own quick_check of the copy; the restore and the
// quick check of the same copy run five times each, in turns, and their medians are compared.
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
#include <tuple>
#include <utility>
#include <vector>

#include "bench_program.hpp"
#include "child_figures.hpp"
#include "bench_store.hpp"
#include "shop_years.hpp"
#include "db/open_store.hpp"
#include "json/write.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;
namespace fs = std::filesystem;

constexpr int kPeople = 120;
constexpr int kYears = 10;
constexpr int kOnStaff = 50;
constexpr int kRuns = 5;

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

using harvo::bench::Figures;
using harvo::bench::in_child;
using harvo::bench::measured;
using harvo::bench::medians_in_turns;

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
    auto n = bench::fill_shop_years(*c, kPeople, kYears, kOnStaff);
    if (!n) {
      std::printf("copies: the store was not made: %s\n", n.error().message.c_str());
      return -1;
    }
    *c = db::Connection();  // folds the log into the file
    std::printf("copies of a %.1f MB store (%d people over %d years, %d at a time: %lld shifts, %lld days of actual "
                "work, %lld wishes, a saved copy of each month), made in %.1f s:\n",
                file_mb(store), kPeople, kYears, kOnStaff, static_cast<long long>(n->shifts),
                static_cast<long long>(n->worked), static_cast<long long>(n->wishes), ms_since(t0) / 1000);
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
    return [&data, &copy, name, answer_kind] {
      bench::BenchProgram p(data.path);
      double ms = 0;
      const json::Value answer = p.call(name, path_arg(copy), &ms);
      if (!answer_kind) return ms;
      const json::Value* kind = answer.find("kind");
      return kind && kind->as_string() == answer_kind ? ms : -1;
    };
  };
  if (!measured("make_backup", command("make_backup"))) return;
  std::printf("  (the copy is %.1f MB; medians of %d runs of each, in turns:)\n", file_mb(copy), kRuns);
  const auto medians =
      medians_in_turns(kRuns, {{"quick_check of the copy (the floor)", [&] { return quick_check(copy); }},
                               {"check_backup", command("check_backup", "ok")},
                               {"restore_backup", command("restore_backup")}});
  const auto& [quick, check, restore] = std::tie(medians[0], medians[1], medians[2]);
  if (!quick || !check || !restore) return;
  std::printf("  check_backup / quick_check   %6.1f x\n", check->ms / quick->ms);
  std::printf("  restore_backup / quick_check %6.1f x  (%.1f ms / %.1f ms)\n", restore->ms / quick->ms, restore->ms,
              quick->ms);
}
