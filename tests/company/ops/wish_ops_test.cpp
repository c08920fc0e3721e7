/*
 * Tests the wish, actual-day and clear-actual operations through run_op. Saving a wish drops any
 * earlier wish for the same person and date and appends the new one. clear removes it and still
 * succeeds when nothing matches. A table fixes the refusal texts and the order in which staff,
 * date and kind are checked. Actual days are recorded or refused, and clearing one removes only
 * the matching person and date, also when the list is absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "company/ops/ops_fixture.hpp"
#include "company/ops/wish_ops.hpp"

namespace harvo::company {
namespace {

using testing::run_op;
using testing::small_company;

// Splits times at its comma into the from and to fragments, pasted unquoted so that null or a
// negative value reaches the parser. The date is fixed, and the default sends null for both times.
std::string wish(std::int64_t person, std::string_view kind, std::string_view times = "null,null") {
  auto comma = times.find(',');
  return R"({"wish":{"staffId":)" + std::to_string(person) + R"(,"date":"2026-04-03","kind":")" + std::string(kind) +
         R"(","fromMin":)" + std::string(times.substr(0, comma)) + R"(,"toMin":)" + std::string(times.substr(comma + 1)) +
         "}}";
}

TEST(WishOp, OneWishPerPersonAndDateAtTheEnd) {
  Company c = small_company();
  c.wishes = {{1, "2026-04-03", "time", 600, 900}, {2, "2026-04-03", "must_rest", {}, {}},
              {1, "2026-04-04", "prefer_rest", {}, {}}};
  ASSERT_TRUE(run_op(wish_op, c, wish(1, "must_rest")));
  // The old time wish of person 1 on that date is gone and the new one is last; the other two keep
  // their order.
  EXPECT_EQ(c.wishes, (std::vector<DayWish>{{2, "2026-04-03", "must_rest", {}, {}},
                                            {1, "2026-04-04", "prefer_rest", {}, {}},
                                            {1, "2026-04-03", "must_rest", {}, {}}}));
  ASSERT_TRUE(run_op(wish_op, c, wish(1, "clear")));
  EXPECT_EQ(c.wishes.size(), 2u);
  ASSERT_TRUE(run_op(wish_op, c, wish(1, "clear")));  // nothing to clear is no fault
  EXPECT_EQ(c.wishes.size(), 2u);
  // A rest kind with times attached is still accepted.
  ASSERT_TRUE(run_op(wish_op, c, wish(1, "prefer_rest", "600,900")));
  EXPECT_EQ(c.wishes.back(), (DayWish{1, "2026-04-03", "prefer_rest", 600, 900}));  // times kept as sent
}

TEST(WishOp, KindsAndTimes) {
  struct Case {
    std::string payload;
    std::string text;  // empty: accepted
  };
  // A time wish needs 0 <= from < to <= 1440, so 1320 to 1440 passes, while 1441, 600 to 600, -15
  // or a null start fail. Staff 0 is reported before a bad date or kind, and a bad date before an
  // unknown kind. Even clear needs a zero-padded date.
  const Case cases[] = {
      {wish(1, "time", "1320,1440"), ""},
      {wish(1, "time", "0,15"), ""},
      {wish(1, "time", "1320,1441"), "勤務できる時間を入力してください"},
      {wish(1, "time", "600,600"), "勤務できる時間を入力してください"},
      {wish(1, "time", "-15,60"), "勤務できる時間を入力してください"},
      {wish(1, "time", "null,900"), "勤務できる時間を入力してください"},
      {wish(1, "off"), "希望の種類を選んでください"},
      {wish(0, "must_rest"), "職員を選んでください"},
      {wish(0, "off"), "職員を選んでください"},
      {R"({"wish":{"staffId":1,"date":"2026-02-30","kind":"must_rest"}})", "日付を確認してください"},
      {R"({"wish":{"staffId":1,"date":"2026-4-03","kind":"clear"}})", "日付を確認してください"},
      {R"({"wish":{"staffId":1,"date":"2026-02-30","kind":"off"}})", "日付を確認してください"},
      {R"({"wish":{"staffId":0,"date":"2026-02-30","kind":"off"}})", "職員を選んでください"},
      {R"({"wish":{"staffId":1,"date":"2026-04-03"}})", "入力内容を確認してください（wish）"},
  };
  for (const Case& k : cases) {
    Company c = small_company();
    auto r = run_op(wish_op, c, k.payload);
    if (k.text.empty()) {
      EXPECT_TRUE(r) << k.payload;
    } else {
      EXPECT_EQ(r ? std::string("accepted") : r.error(), k.text) << k.payload;
    }
  }
}

TEST(ActualOp, RecordsTheDayOrSaysWhy) {
  Company c = small_company();
  // The block from 1320 to 1560 runs past midnight and is accepted.
  ASSERT_TRUE(run_op(actual_op, c,
                     R"({"day":{"personId":1,"date":"2026-04-03","blocks":[{"storeId":1,"label":"","fromMin":1320,"toMin":1560,"breakMin":0,"breakStartMin":1320}],"note":"夜"}})"));
  // actualDays is optional; after one record it holds that single day.
  ASSERT_EQ(c.actualDays->size(), 1u);
  EXPECT_EQ((*c.actualDays)[0].note, "夜");
  // An impossible date is refused with the actual-day text, not the wish date text.
  auto bad = run_op(actual_op, c, R"({"day":{"personId":1,"date":"2026-02-30","blocks":[],"note":""}})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "実績の職員・日付を確認してください");
  auto missing = run_op(actual_op, c, R"({"date":"2026-04-03"})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "入力内容を確認してください（day）");
}

TEST(ClearActual, RemovesThatPersonsDayOnly) {
  Company c = small_company();
  // The same date for two people plus a second date for person 1, so only one entry matches.
  c.actualDays = std::vector<ActualDay>{{1, "2026-04-03", {}, ""}, {2, "2026-04-03", {}, ""}, {1, "2026-04-04", {}, ""}};
  ASSERT_TRUE(run_op(clear_actual_op, c, R"({"personId":1,"date":"2026-04-03"})"));
  EXPECT_EQ(*c.actualDays, (std::vector<ActualDay>{{2, "2026-04-03", {}, ""}, {1, "2026-04-04", {}, ""}}));
  // Repeating the clear finds nothing and still succeeds.
  ASSERT_TRUE(run_op(clear_actual_op, c, R"({"personId":1,"date":"2026-04-03"})"));
  EXPECT_EQ(c.actualDays->size(), 2u);
  // With no list at all, clearing still succeeds.
  c.actualDays.reset();
  EXPECT_TRUE(run_op(clear_actual_op, c, R"({"personId":1,"date":"2026-04-03"})"));
  // A date sent as a number is refused, and the text names the date field.
  auto r = run_op(clear_actual_op, c, R"({"personId":1,"date":3})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "入力内容を確認してください（date）");
}

}  // namespace
}  // namespace harvo::company
