// The undo of a company history entry, whose text a restored copy brings as it was written
// there: a genuine entry beside entries of the same length crafted to cost the most, values and
// nothing else (`[0,0,…]`) and objects nested as deep as a document may go. The crafted ones must
// cost no more than twice the genuine one, and be told as entries that cannot be used. Each undo
// runs in a child of its own, on a copy of the data folder made for it, through the command table
// as the page calls it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "bench_program.hpp"
#include "bench_store.hpp"
#include "child_figures.hpp"
#include "company_years.hpp"
#include "crafted_texts.hpp"

namespace {

using namespace harvo;
namespace fs = std::filesystem;

constexpr int kDays = 150;  // a document of some 9 MB

double mb(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

void run_company_history_bench() {
  const bench::BenchFolder work;
  const fs::path genuine = work.path / "genuine";
  std::int64_t entry = 0;
  std::uint64_t entry_bytes = 0;
  // Made in a child, so that this process stays small for the children forked after it.
  const auto made = bench::in_child([&]() -> double {
    bench::BenchProgram p(genuine);
    bench::fill_company(p, kDays);
    // The whole document goes into the history by a command of the page's.
    const std::int64_t revision = bench::revision_of(bench::company(p, "snapshot", "null", 0));
    bench::company(p, "rules", R"({"defaultTravelMinutes":30,"travel":[],"earlyPatterns":[]})", revision);
    return 0;
  });
  if (!made) return;
  if (auto c = db::Connection::open(genuine / "shift.db", db::OpenMode::read_only)) {
    entry = c->query_value<std::int64_t>("SELECT MAX(id) FROM company_history").value_or(0);
    entry_bytes = static_cast<std::uint64_t>(
        c->query_value<std::int64_t>("SELECT octet_length(body) FROM company_history WHERE id = ?1", entry).value_or(0));
  }
  if (entry_bytes == 0) return;
  struct Kind {
    const char* what;
    fs::path folder;
    std::string body;  // empty: as the program wrote it
  };
  const Kind kinds[] = {
      {"undo to the genuine entry", genuine, {}},
      {"undo to an entry of [0,0,...]", work.path / "zeros", bench::zeros(entry_bytes)},
      {"undo to an entry of nested objects", work.path / "nested", bench::nested_objects(entry_bytes)},
  };
  for (const Kind& kind : kinds) {
    if (kind.body.empty()) continue;
    std::error_code ec;
    fs::copy(genuine, kind.folder, fs::copy_options::recursive, ec);
    auto c = db::Connection::open(kind.folder / "shift.db", db::OpenMode::read_write);
    if (ec || !c || !c->execute("UPDATE company_history SET body = ?1 WHERE id = ?2", kind.body, entry)) return;
  }
  std::printf("company history: the undo to an entry of %.1f MB (%d people, %d days), each in a child:\n",
              mb(entry_bytes), bench::kCompanyStores * bench::kCompanyPeoplePerStore, kDays);
  (void)bench::measured("a child that starts the program", [&] {
    const bench::BenchFolder empty;
    bench::BenchProgram p(empty.path);
    return 0.0;
  });
  for (const Kind& kind : kinds) {
    std::string answer;
    const auto f = bench::measured(kind.what, [&] {
      const bench::BenchFolder run;
      std::error_code ec;
      fs::copy(kind.folder, run.path / "data", fs::copy_options::recursive, ec);
      if (ec) return -1.0;
      bench::BenchProgram p(run.path / "data");
      const std::int64_t revision = bench::revision_of(bench::company(p, "snapshot", "null", 0));
      double ms = 0;
      const commands::Reply reply = p.answer(
          "company_command", bench::company_args("undo", R"({"id":)" + std::to_string(entry) + "}", revision), &ms);
      if (kind.body.empty() != reply.has_value()) return -1.0;
      if (!reply) std::printf("  (%s)\n", reply.error().c_str());
      return ms;
    });
    if (!f) return;
  }
}
