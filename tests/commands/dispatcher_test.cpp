#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/error_text.hpp"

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

}  // namespace
}  // namespace harvo::commands
