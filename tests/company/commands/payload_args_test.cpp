/*
 * Checks how company_arg reads one key of a JSON payload into a requested C++ type, and checks
 * month_prefix. A present key of the right JSON kind converts. A wrong kind, a number with a
 * fraction, a missing or null required key, or a payload that is no object all fail with one
 * message naming the key. Optional targets turn a missing or null key into nullopt, and a key
 * repeated inside a nested record keeps its last value.
 */
#include <gtest/gtest.h>

#include <optional>

#include "company/commands/operation.hpp"
#include "company/records.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

// Parses test JSON. On a parse failure it records the failure and returns a default Value, so the
// test goes on and fails on its own expectations.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value{};
}

TEST(CompanyArgs, KeysReadByTypeAndFailWithTheKeyNamed) {
  const auto payload = parsed(R"({"id":5,"text":"5","frac":5.0,"name":"本店","none":null,"ids":[1,2],"on":true})");

  EXPECT_EQ(company_arg<std::int64_t>(payload, "id"), 5);
  EXPECT_EQ(company_arg<std::string>(payload, "name"), "本店");
  EXPECT_EQ(company_arg<bool>(payload, "on"), true);
  EXPECT_EQ(company_arg<std::vector<std::int64_t>>(payload, "ids"), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(company_arg<std::optional<std::int64_t>>(payload, "none"), std::nullopt);
  EXPECT_EQ(company_arg<std::optional<std::int64_t>>(payload, "missing"), std::nullopt);
  EXPECT_EQ(company_arg<json::Value>(payload, "missing"), json::Value{});

  struct Refused {
    const char* key;
    // The captureless lambdas below convert to this function pointer, so one table can mix the
    // three target types.
    Expected<void, std::string> (*read)(const json::Value&, const char*);
  };
  auto i64 = [](const json::Value& p, const char* k) -> Expected<void, std::string> {
    if (auto r = company_arg<std::int64_t>(p, k); !r) return std::unexpected(r.error());
    return {};
  };
  auto text = [](const json::Value& p, const char* k) -> Expected<void, std::string> {
    if (auto r = company_arg<std::string>(p, k); !r) return std::unexpected(r.error());
    return {};
  };
  auto opt = [](const json::Value& p, const char* k) -> Expected<void, std::string> {
    if (auto r = company_arg<std::optional<std::int64_t>>(p, k); !r) return std::unexpected(r.error());
    return {};
  };
  // A number given as text or with a fraction, a missing or null key, and a text given as a
  // number all fail, naming the key asked for.
  for (auto [key, read] : {Refused{"text", i64}, Refused{"frac", i64}, Refused{"missing", i64},
                           Refused{"none", i64}, Refused{"none", text}, Refused{"id", text},
                           Refused{"name", opt}}) {
    // Each reader drops the value it read and keeps only the error, so the loop compares messages
    // alone.
    auto r = read(payload, key);
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error(), std::string("入力内容を確認してください（") + key + "）");
  }
}

TEST(CompanyArgs, APayloadThatIsNoObjectHasNoKeys) {
  const auto list = parsed(R"([{"id":5}])");
  // The array holds an object with an id inside it, yet the required read is refused and the
  // optional read is empty: only a top-level object has keys.
  EXPECT_EQ(company_arg<std::int64_t>(list, "id").error(), "入力内容を確認してください（id）");
  EXPECT_EQ(company_arg<std::optional<std::int64_t>>(list, "id"), std::nullopt);
}

TEST(CompanyArgs, AKeySentTwiceInsideARecordCountsOnceWithItsLastValue) {
  const auto payload = parsed(R"({"travel":{"storeA":1,"storeB":2,"minutes":10,"minutes":25}})");
  auto travel = company_arg<Travel>(payload, "travel");
  ASSERT_TRUE(travel) << travel.error();
  EXPECT_EQ(travel->minutes, 25);
}

TEST(CompanyArgs, MonthPrefix) {
  EXPECT_EQ(month_prefix(2026, 4), "2026-04-");
  EXPECT_EQ(month_prefix(2100, 12), "2100-12-");
}

}  // namespace
}  // namespace harvo::company
