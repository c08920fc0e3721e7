// Copies of a company's store whose size is mostly its company document: 3 stores, 240 people and
// about 50 months of duties, as a chain that has used company mode for years has it. Times
// check_backup and restore_backup through the command table as the page calls them, and gives
// them per megabyte of the document, which both read whole, beside SQLite's quick_check of the
// copy. The time limit of a chosen file is set from these figures and those of "copies".
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench_program.hpp"
#include "bench_store.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "json/write.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;
namespace fs = std::filesystem;

constexpr int kStores = 3;  // the first one with years of its own rows
constexpr int kPeoplePerStore = 80;
constexpr int kDays = 1520;  // about 50 months

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double mb(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string path_arg(const fs::path& p) {
  std::string out = R"({"path":)";
  json::append_string(out, p.string());
  return out + "}";
}

std::int64_t revision_of(const json::Value& view) {
  const json::Value* r = view.find("revision");
  const std::int64_t* i = r ? r->if_int64() : nullptr;
  return i ? *i : 0;
}

json::Value company(bench::BenchProgram& p, std::string_view op, const std::string& payload, std::int64_t revision) {
  return p.call("company_command", R"({"op":")" + std::string(op) + R"(","payload":)" + payload +
                                       R"(,"year":2026,"month":7,"revision":)" + std::to_string(revision) + "}");
}

// The first store as years of use before company mode left it (its people, their shifts and
// actual work, day after day), which its copy inside the document carries as rows; the company's
// people, and every one of them working about five days in seven at their home store.
void fill(bench::BenchProgram& p) {
  const std::string days = "(WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < " +
                           std::to_string(kDays - 1) + ") SELECT i FROM d) AS d";
  const std::string worked = " FROM staff AS s, " + days + " WHERE (s.id + d.i) % 7 >= 2";
  const std::string first_store =
      "BEGIN; "
      "INSERT INTO staff (name) SELECT '店員' || i FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
      "FROM n WHERE i < " + std::to_string(kPeoplePerStore) + ") SELECT i FROM n); "
      "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) SELECT s.id, date('2022-05-01', '+' || d.i || "
      "' days'), 'pattern', 1 + (s.id + d.i) % 3" + worked + "; "
      "INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) SELECT s.id, "
      "date('2022-05-01', '+' || d.i || ' days'), 1, 540, 1020 + d.i % 4 * 15, 60, ''" + worked + "; COMMIT";
  if (auto r = p.conn().exec(first_store); !r) {
    std::printf("company copies: the first store was not filled: %s\n", r.error().message.c_str());
    std::exit(1);
  }
  p.call("company_enable", "{}");
  std::int64_t rev = revision_of(company(p, "snapshot", "null", 0));
  for (int store = 2; store <= kStores; ++store) {
    rev = revision_of(company(p, "add_store", R"({"name":"店)" + std::to_string(store) + R"(","templateId":1})", rev));
  }
  for (int store = 2; store <= kStores; ++store) {
    std::string names;
    for (int i = 0; i < kPeoplePerStore; ++i) {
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
    for (int d = 0; d < kDays; ++d) {
      if ((d + person.staff.id) % 7 < 2) continue;
      company::Duty duty;
      duty.id = c.nextId++;
      duty.personId = person.staff.id;
      duty.storeId = person.homeStoreId;
      duty.date = model::format_date_text(model::date_of_epoch_day(first + d));
      duty.patternId = 1 + (d + person.staff.id) % 3;
      duty.label = "早番";
      duty.fromMin = 540;
      duty.toMin = 1020;
      duty.breakMin = 60;
      duty.breakStartMin = 720;
      c.duties.push_back(std::move(duty));
    }
  }
  if (auto saved = company::save_company_state(p.conn(), c, c.revision, "これまでの分"); !saved) {
    std::printf("company copies: the duties were not saved: %s\n", saved.error().c_str());
    std::exit(1);
  }
}

double quick_check(const fs::path& file) {
  const auto t0 = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    (void)sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return ms_since(t0);
}

}  // namespace

void run_company_copies_bench() {
  const bench::BenchFolder data;
  const bench::BenchFolder user;
  const fs::path copy = user.path / "会社.hrvbk";
  std::uint64_t document = 0;
  {
    bench::BenchProgram p(data.path);
    fill(p);
    document = static_cast<std::uint64_t>(*p.conn().query_value<std::int64_t>("SELECT length(body) FROM company_state"));
    p.call("make_backup", path_arg(copy));
  }
  std::error_code ec;
  const std::uint64_t file = fs::file_size(copy, ec);
  std::printf("company copies: a %.1f MB copy holding a %.1f MB company document (%d people, %d days):\n", mb(file),
              mb(document), kStores * kPeoplePerStore, kDays);
  const double quick = quick_check(copy);
  std::printf("  %-40s %9.1f ms\n", "quick_check of the copy (the floor)", quick);
  for (const char* command : {"check_backup", "restore_backup"}) {
    bench::BenchProgram p(data.path);
    double ms = 0;
    p.call(command, path_arg(copy), &ms);
    std::printf("  %-40s %9.1f ms  %6.1f ms per MB of the copy, %6.1f per MB of the document\n", command, ms,
                ms / mb(file), ms / mb(document));
  }
}
