// A plain save through the command table, as the page sends one: a cell of the month changed
// (set_assignment) on a real store file, timed call by call. The same saves run, in turns, on the
// store as the program opens it, whose every commit first asks whether the store's name still holds
// its file, and on a connection to the same file that asks nothing before its commits, so the
// difference is what that question costs a save.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_program.hpp"
#include "bench_store.hpp"
#include "db/open_store.hpp"

namespace {

using namespace harvo;

void report(const char* what, std::vector<double> ms) {
  std::ranges::sort(ms);
  double sum = 0;
  for (double m : ms) sum += m;
  std::printf("  %-44s median %6.3f ms, best %6.3f ms, mean %6.3f ms\n", what, ms[ms.size() / 2], ms.front(),
              sum / static_cast<double>(ms.size()));
}

}  // namespace

void run_saves_bench() {
  bench::BenchFolder folder;
  bench::BenchProgram program{folder.path};  // closed before the folder goes
  program.call("save_staff", R"({"input":{"name":"職員","employment":"part","status":"active",)"
                             R"("availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})");
  // The same file through a connection that asks nothing before its commits.
  auto plain = db::migrated(db::Connection::open(folder.path / "shift.db"));
  if (!plain) {
    std::printf("store not opened: %s\n", plain.error().message.c_str());
    return;
  }
  db::Connection asking = std::move(program.conn());

  constexpr int kTurns = 20;
  constexpr int kSavesATurn = 25;
  std::vector<double> asked_ms, plain_ms;
  int save = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    for (const bool asks : {turn % 2 == 0, turn % 2 != 0}) {
      program.conn() = std::move(asks ? asking : *plain);
      for (int i = 0; i < kSavesATurn; ++i, ++save) {
        const std::string cell = save % 2 == 0 ? R"("kind":"pattern","patternId":1)" : R"("kind":"rest")";
        double ms = 0;
        program.call("set_assignment", R"({"assignment":{"staffId":1,"date":"2026-03-02",)" + cell + "}}", &ms);
        (asks ? asked_ms : plain_ms).push_back(ms);
      }
      (asks ? asking : *plain) = std::move(program.conn());
    }
  }
  program.conn() = std::move(asking);
  std::printf("set_assignment on a store file, %d saves each way, in turns of %d:\n", kTurns * kSavesATurn,
              kSavesATurn);
  report("the store as opened (asks its name first)", asked_ms);
  report("the same file, nothing asked", plain_ms);
}
