// Every write waits alike for another program that writes to the store (a backup or sync tool):
// a short hold delays it and it goes through, a hold past the wait is told as busy, with the kind
// the page chooses its advice by, and leaves the store as it was. Writes that read before they
// write (the company's, which check the revision first) were refused at once, while another
// program held the store for a moment; and the company's, passed on as plain texts, lost the kind.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "db/connection.hpp"
#include "db/other_program.hpp"

namespace harvo::commands {
namespace {

using std::chrono::steady_clock;
using testing::StartedProgram;

constexpr const char* kBusy =
    R"({"err":"いま別の処理をしています。少し待ってから、もう一度お試しください。","kind":"busy"})";
constexpr std::chrono::milliseconds kShortHold{1500};
constexpr std::chrono::milliseconds kWait{db::kBusyTimeoutMs};

std::string read_text(StartedProgram& p, const char* sql) { return *p.conn().query_value<std::string>(sql); }

std::string company_call(StartedProgram& p, const char* op, const std::string& payload) {
  return p.answer("company_command", R"({"op":")" + std::string(op) + R"(","payload":)" + payload +
                                       R"(,"year":2026,"month":4,"revision":)" +
                                       read_text(p, "SELECT revision FROM company_state") + "}");
}

std::string company_edit(StartedProgram& p) {
  return company_call(p, "config", R"({"storeId":1,"method":"add_role","args":{"name":"応援"}})");
}

constexpr const char* kCompanyState =
    "SELECT revision || ' ' || COALESCE((SELECT label FROM company_history ORDER BY id DESC LIMIT 1), '') "
    "FROM company_state";

struct Write {
  const char* what;
  std::function<void(StartedProgram&)> before;
  std::function<std::string(StartedProgram&)> write;
  const char* stored;   // what the write changes, read back from the store
  std::string written;  // what that reads once the write went through
};

// One write, first under a hold past the wait and then under a short one.
void waits_for_the_other_program(const Write& w) {
  SCOPED_TRACE(w.what);
  StartedProgram p;
  w.before(p);
  const std::string unchanged = read_text(p, w.stored);
  {
    testing::OtherProgram holder(p.dir() / "shift.db", "BEGIN IMMEDIATE");
    ASSERT_TRUE(holder.ready());
    const auto started = steady_clock::now();
    EXPECT_EQ(w.write(p), kBusy);
    EXPECT_GE(steady_clock::now() - started, kWait - std::chrono::seconds(1));
  }
  EXPECT_EQ(read_text(p, w.stored), unchanged);

  testing::OtherProgram holder(p.dir() / "shift.db", "BEGIN IMMEDIATE");
  ASSERT_TRUE(holder.ready());
  const auto started = steady_clock::now();
  std::thread letting_go([&] {
    std::this_thread::sleep_until(started + kShortHold);
    holder.let_go();
  });
  const std::string reply = w.write(p);
  const auto took = steady_clock::now() - started;
  letting_go.join();
  EXPECT_TRUE(reply.starts_with(R"({"ok":)")) << reply;
  EXPECT_GE(took, kShortHold);
  EXPECT_EQ(read_text(p, w.stored), w.written);
}

TEST(WriteWait, EveryWriteWaitsForAnotherProgramsHoldOnTheStore) {
  const auto enable = [](StartedProgram& p) { ASSERT_EQ(p.call("company_enable"), R"({"ok":null})"); };
  const Write writes[] = {
      {"a single-store save", [](StartedProgram&) {},
       [](StartedProgram& p) { return p.answer("add_role", R"({"name":"応援"})"); },
       "SELECT COUNT(*) FROM role WHERE name = '応援'", "1"},
      {"a company edit", enable, company_edit, kCompanyState, "2 店舗の条件を変更"},
      {"a company undo",
       [&](StartedProgram& p) {
         enable(p);
         ASSERT_TRUE(company_edit(p).starts_with(R"({"ok":)"));
       },
       [](StartedProgram& p) {
         return company_call(p, "undo", R"({"id":)" + read_text(p, "SELECT MAX(id) FROM company_history") + "}");
       },
       kCompanyState, "3 操作を取り消す"},
  };
  // Each waits out the whole wait once: side by side, each on a store of its own.
  std::vector<std::thread> running;
  for (const Write& w : writes) running.emplace_back([&w] { waits_for_the_other_program(w); });
  for (std::thread& t : running) t.join();
}

}  // namespace
}  // namespace harvo::commands
