// Copies of a company's store whose size is mostly its company document: 3 stores, 240 people and
// about 50 months of duties, as a chain that has used company mode for years has it. Times
// check_backup and restore_backup through the command table as the page calls them, and gives
// them per megabyte of the document, which both read whole, beside SQLite's quick_check of the
// copy. The time limit of a chosen file is set from these figures and those of "copies". The same
// copy whose document is a crafted text of its length must cost no more than twice as much.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "bench_program.hpp"
#include "bench_store.hpp"
#include "child_figures.hpp"
#include "company_years.hpp"
#include "crafted_texts.hpp"
#include "json/write.hpp"

namespace {

using namespace harvo;
namespace fs = std::filesystem;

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
  const fs::path nested = user.path / "入れ子.hrvbk";
  // Made in a child, so that this process stays small for the children forked after it.
  const auto made = bench::in_child([&]() -> double {
    bench::BenchProgram p(data.path);
    bench::fill_company(p, kDays);
    p.call("make_backup", path_arg(copy));
    // The same copy with its document replaced by a crafted text of the same length.
    const std::string body = *p.conn().query_value<std::string>("SELECT body FROM company_state");
    fs::copy_file(copy, nested);
    auto c = db::Connection::open(nested, db::OpenMode::read_write);
    return c && c->execute("UPDATE company_state SET body = ?1", bench::nested_objects(body.size())) ? 0 : -1;
  });
  if (!made) return;
  std::uint64_t document = 0;
  if (auto c = db::Connection::open(copy, db::OpenMode::read_only)) {
    document = static_cast<std::uint64_t>(*c->query_value<std::int64_t>("SELECT octet_length(body) FROM company_state"));
  }
  std::error_code ec;
  const std::uint64_t file = fs::file_size(copy, ec);
  std::printf("company copies: a %.1f MB copy holding a %.1f MB company document (%d people, %d days), and the\n"
              "same copy whose document is objects nested as deep as a document may go; each step in a child:\n",
              mb(file), mb(document), bench::kCompanyStores * bench::kCompanyPeoplePerStore, kDays);
  const auto quick = bench::measured("quick_check of the copy (the floor)", [&] { return quick_check(copy); });
  (void)bench::measured("a child that starts the program", [&] {
    const bench::BenchFolder empty;
    bench::BenchProgram p(empty.path);
    return 0.0;
  });
  // Each restore goes into an empty store of its own, so that what it replaces costs the same.
  auto step = [&](const char* command, const fs::path& file, std::string_view answer) {
    return [&, command, file, answer] {
      const bench::BenchFolder empty;
      bench::BenchProgram p(empty.path);
      double ms = 0;
      const commands::Reply reply = p.answer(command, path_arg(file), &ms);
      return reply && reply->find(answer) != std::string::npos ? ms : -1;
    };
  };
  const auto check = bench::measured("check_backup of the copy", step("check_backup", copy, R"("kind":"ok")"));
  const auto restore = bench::measured("restore_backup of the copy", step("restore_backup", copy, "null"));
  (void)bench::measured("check_backup of the nested copy", step("check_backup", nested, R"("kind":"not_ours")"));
  (void)bench::measured("restore_backup of the nested copy", [&] {
    const bench::BenchFolder empty;
    bench::BenchProgram p(empty.path);
    double ms = 0;
    const commands::Reply reply = p.answer("restore_backup", path_arg(nested), &ms);
    return !reply && reply.error() == "not_ours" ? ms : -1;
  });
  if (!quick || !check || !restore) return;
  for (const auto& [command, f] : {std::pair{"check_backup", *check}, std::pair{"restore_backup", *restore}}) {
    std::printf("  %-40s %6.1f ms per MB of the copy, %6.1f per MB of the document\n", command, f.ms / mb(file),
                f.ms / mb(document));
  }
}
