#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "error_text.hpp"

namespace harvo::commands {
namespace {

// Commands that fail in every way a body or a task could; none of them is in the program's table.
std::vector<Command> throwing_table() {
  std::vector<Command> t;
  auto thrower = [](auto thrown) -> Handler {
    return [thrown](const Request&) -> Reply { throw thrown; };
  };
  t.push_back({"no_memory", thrower(std::bad_alloc())});
  t.push_back({"runtime_fault", thrower(std::runtime_error("broken"))});
  t.push_back({"thrown_number", thrower(42)});
  t.push_back({"answering", [](const Request&) -> Reply { return "1"; }});
  t.push_back({"task_throws", nullptr, [](const Request&, Responder) { throw std::logic_error("before answering"); }});
  t.push_back({"task_answers_first", nullptr, [](const Request&, Responder respond) {
                 respond(std::string("2"));
                 throw std::bad_alloc();
               }});
  return t;
}

TEST(CommandBoundary, WhatACommandThrowsAnswersTheGeneralTextOnce) {
  const Dispatcher d(throwing_table());
  Services services;
  const json::Value args = json::Object{};
  struct Case {
    const char* name;
    Reply expected;
  } cases[] = {
      {"no_memory", std::unexpected(std::string(kFallback))},
      {"runtime_fault", std::unexpected(std::string(kFallback))},
      {"thrown_number", std::unexpected(std::string(kFallback))},
      {"task_throws", std::unexpected(std::string(kFallback))},
      {"task_answers_first", "2"},
      {"answering", "1"},  // and the program goes on serving
  };
  for (const Case& c : cases) {
    std::vector<Reply> answers;
    EXPECT_TRUE(d.invoke_handler(c.name, args, false, services, [&](Reply r) { answers.push_back(std::move(r)); }));
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0], c.expected) << c.name;
  }
}

// The hosts hand the page a failure's text with its kind beside it: the kind decided from the error
// value survives the body's outcome, a body's own refusal is a refusal, and a throw is not known.
TEST(CommandBoundary, AFailureIsAnsweredWithItsKindBesideItsText) {
  const std::string held(user_error_text(Error::database("database is locked", 5)));
  std::vector<Command> table = throwing_table();
  table.push_back({"store_held", bind([]() -> Outcome<int> {
                     return user_result(Expected<int, Error>(std::unexpected(Error::database("database is locked", 5))));
                   })});
  table.push_back({"own_refusal", bind([]() -> Outcome<void> { return refuse("名前を入れてください"); })});
  const Dispatcher d(std::move(table));
  Services services;
  const json::Value args = json::Object{};
  const std::pair<const char*, std::string> cases[] = {
      {"store_held", R"({"err":")" + held + R"(","kind":"busy"})"},
      {"own_refusal", R"({"err":"名前を入れてください","kind":"refused"})"},
      {"runtime_fault", R"({"err":")" + std::string(kFallback) + R"(","kind":"failed"})"},
      {"answering", R"({"ok":1})"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(reply_json(d.invoke(name, args, services)), expected) << name;
}

// A host's responder that throws (say, while building a large reply) is the call's failure too:
// the call gets the general sentence once more, and the throw goes no further than the door.
TEST(CommandBoundary, AResponderThatThrowsIsAnsweredWithTheGeneralText) {
  const Dispatcher d(throwing_table());
  Services services;
  const json::Value args = json::Object{};
  const Reply fallback = std::unexpected(std::string(kFallback));
  struct Case {
    const char* name;
    int throws;  // how many of the responder's calls throw
    std::vector<Reply> tried;
  } cases[] = {
      {"answering", 1, {"1", fallback}},
      {"runtime_fault", 1, {fallback, fallback}},
      {"task_answers_first", 1, {"2", fallback}},
      {"task_throws", 1, {fallback, fallback}},
      {"answering", 2, {"1", fallback}},  // nobody to answer then; the program goes on
      {"task_throws", 2, {fallback, fallback}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.throws) + " throws");
    std::vector<Reply> tried;
    auto respond = [&](Reply r) {
      tried.push_back(std::move(r));
      if (static_cast<int>(tried.size()) <= c.throws) throw std::runtime_error("reply too large");
    };
    ::testing::internal::CaptureStderr();
    bool handled = false;
    EXPECT_NO_THROW(handled = d.invoke_handler(c.name, args, false, services, respond));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(handled);
    EXPECT_EQ(tried, c.tried);
    EXPECT_NE(log.find("answering command " + std::string(c.name) + " failed: reply too large\n"), std::string::npos)
        << log;
  }
}

}  // namespace
}  // namespace harvo::commands
