#include "expected.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace harvo {
namespace {

using Answer = Expected<bool, std::string>;

std::unexpected<std::string> failure(std::string text) { return std::unexpected(std::move(text)); }

TEST(Expected, ComparesAsTheStandardTypeDoes) {
  const Answer yes = true, no = false, failed = failure("x");
  EXPECT_EQ(yes, true);
  EXPECT_NE(no, true);
  EXPECT_NE(failed, false);
  EXPECT_EQ(failed, failure("x"));
  EXPECT_NE(failed, failure("y"));
  EXPECT_NE(yes, failure("x"));
  EXPECT_EQ(yes, Answer(true));
  EXPECT_NE(yes, no);
  EXPECT_NE(failed, Answer(failure("y")));
  EXPECT_EQ((Expected<void, std::string>()), (Expected<void, std::string>()));
  EXPECT_NE((Expected<void, std::string>()), failure("x"));
}

// A copy must take the other's state, not read it as the value: an expected converts to bool.
TEST(Expected, ACopyOfAnAnswerOfTruthKeepsItsState) {
  Answer failed = failure("x");
  Answer no = false;
  Answer failed_copy = failed;
  Answer no_copy = no;
  EXPECT_EQ(failed_copy, failure("x"));
  EXPECT_EQ(no_copy, false);
  failed_copy = no;
  EXPECT_EQ(failed_copy, false);
}

#ifdef HARVO_DROPPED_RESULT_PROBE
// Compiled on its own by the test dropped_result_warns, which looks for the compiler's warning.
Answer answer() { return true; }
void drop() { answer(); }
#endif

}  // namespace
}  // namespace harvo
