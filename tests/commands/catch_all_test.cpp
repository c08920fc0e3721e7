#include "commands/catch_all.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>

#include "commands/failing_allocation.hpp"
#include "error_text.hpp"

namespace harvo::commands {
namespace {

// Work beside the window (the page's update check, an installation) that throws is answered with
// the general sentence from its own thread, and the cause is logged; the program goes on.
TEST(GuardedTask, WhatTheWorkThrowsIsAnsweredAndLogged) {
  struct Case {
    const char* doing;
    std::function<Reply(std::stop_token)> work;
    Reply answer;
    const char* logged;
  } cases[] = {
      {"update check", [](std::stop_token) -> Reply { throw std::runtime_error("manifest unreadable"); },
       std::unexpected(std::string(kFallback)), "update check failed: manifest unreadable\n"},
      {"update check", [](std::stop_token) -> Reply { throw 7; }, std::unexpected(std::string(kFallback)),
       "update check failed\n"},
      {"update check", [](std::stop_token) -> Reply { return std::string("null"); }, std::string("null"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    std::promise<Reply> answered;
    ::testing::internal::CaptureStderr();
    {
      platform::BackgroundTasks tasks;
      start_guarded_task(tasks, c.doing, c.work, [&](Reply r) { answered.set_value(std::move(r)); });
    }  // joined here
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
    EXPECT_EQ(answered.get_future().get(), c.answer);
  }
}

// An answer that throws on the task's thread gets the general sentence in its place.
TEST(GuardedTask, AnAnswerThatThrowsIsAnsweredAgain) {
  std::vector<Reply> tried;
  ::testing::internal::CaptureStderr();
  {
    platform::BackgroundTasks tasks;
    start_guarded_task(
        tasks, "update check", [](std::stop_token) -> Reply { return std::string("null"); },
        [&](Reply r) {
          tried.push_back(std::move(r));
          if (tried.size() == 1) throw std::bad_alloc();
        });
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("answering update check failed: std::bad_alloc\n"),
            std::string::npos);
  EXPECT_EQ(tried, (std::vector<Reply>{std::string("null"), std::unexpected(std::string(kFallback))}));
}

// Work beside the window that fails because memory has run out, or whose answer does, is still
// answered with the general sentence on the task's thread: nothing more has to be allocated for it,
// and nothing is thrown out of the thread, which would end the program.
TEST(GuardedTask, WhenMemoryRunsOutTheGeneralSentenceIsStillAnswered) {
  if (!testing::can_run_out_of_memory()) GTEST_SKIP() << "the sanitizer's allocator stays in place";
  struct Case {
    const char* what;
    bool work_runs_out;
  } cases[] = {{"the work", true}, {"the answer", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Reply> tried;
    ::testing::internal::CaptureStderr();
    {
      platform::BackgroundTasks tasks;
      start_guarded_task(
          tasks, "update check",
          [&](std::stop_token) -> Reply {
            if (!c.work_runs_out) return std::string("null");
            testing::run_out_of_memory(true);
            throw std::bad_alloc();
          },
          [&](Reply r) {
            testing::run_out_of_memory(false);
            tried.push_back(std::move(r));
            if (tried.size() == 1 && !c.work_runs_out) {
              testing::run_out_of_memory(true);
              throw std::bad_alloc();
            }
            testing::run_out_of_memory(false);
          });
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("failed: std::bad_alloc\n"), std::string::npos);
    ASSERT_FALSE(tried.empty());
    EXPECT_EQ(tried.back(), Reply(std::unexpected(std::string(kFallback))));
  }
}

// Where nothing may be thrown back (the window toolkit's callbacks, a destructor), what the call
// throws is logged and stops there; a call that returns is left alone.
TEST(GuardedCall, WhatTheCallThrowsIsLoggedAndGoesNoFurther) {
  struct Case {
    std::function<void()> call;
    bool returned;
    const char* logged;
  } cases[] = {
      {[] { throw std::runtime_error("no address"); }, false, "deciding a navigation failed: no address\n"},
      {[] { throw 7; }, false, "deciding a navigation failed\n"},
      {[] {}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(guarded_call("deciding a navigation", c.call), c.returned);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
  }
}

}  // namespace
}  // namespace harvo::commands
