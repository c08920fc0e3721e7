#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "json/parse.hpp"
#include "json/write.hpp"

namespace harvo::json {
namespace {

TEST(JsonParse, KeepsNumberFormsAndRepeatedKeys) {
  auto v = parse(R"({"a":1,"a":2,"big":9223372036854775808,"real":2025.0,"exp":5.4e2,"neg":-1})");
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->as_object().size(), 6u);
  EXPECT_EQ(*v->find("a")->if_int64(), 2);  // the last occurrence wins for plain lookups
  EXPECT_TRUE(v->find("big")->is_integer());
  EXPECT_FALSE(v->find("big")->if_int64());
  EXPECT_TRUE(v->find("real")->is_real());
  EXPECT_EQ(v->find("real")->as_real().text, "2025.0");
  EXPECT_TRUE(v->find("exp")->is_real());
  EXPECT_EQ(*v->find("neg")->if_int64(), -1);
}

TEST(JsonParse, RefusesWhatIsNotExactlyOneValue) {
  using namespace std::string_literals;
  // A byte-order mark is no JSON whitespace, and a NUL byte does not end the text: what follows
  // it still counts.
  for (const std::string& text : {""s, "{"s, "[1,]"s, "{} x"s, "{'a':1}"s, "nul"s, "\"\xff\""s, "[1] [2]"s,
                                  "\xEF\xBB\xBF{}"s, "{}\0"s, "{}\0 x"s, "[1]\0[2]"s, "\0{}"s, "\f{}"s}) {
    EXPECT_FALSE(parse(text)) << testing::PrintToString(text);
  }
  EXPECT_TRUE(parse(" \t\r\n{}\n "));
}

TEST(JsonParse, RefusesNestingBeyondTheLimitWithoutCrashing) {
  std::string deep(100000, '[');
  auto v = parse(deep);
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().find("recursion limit"), std::string::npos);
  std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse(ok));
}

// Under a bound, a text is held to what a document of its length can need, and its parse stops
// when asked; without one, every text parses as before.
TEST(JsonParse, ABoundedParseHoldsATextToItsLengthAndStopsWhenAsked) {
  std::string values = "[0";
  std::string records = "[{}";
  while (values.size() < (std::size_t{2} << 20)) values += ",0";
  while (records.size() < values.size()) records += R"(,{"name":"山田 花子","status":"active","fromMin":540})";
  values += "]";
  records += "]";
  const Bound bound;
  auto refused = parse(values, &bound);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("more values than a document of its length"), std::string::npos);
  EXPECT_TRUE(parse(records, &bound));
  EXPECT_TRUE(parse(values));
  int asked = 0;
  const Bound stopping{[&] { return ++asked > 1; }};
  auto stopped = parse(records, &stopping);
  ASSERT_FALSE(stopped);
  EXPECT_NE(stopped.error().find("stopped"), std::string::npos);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(parse(R"([{"a":1},[2,3]])", &stopping));  // too few values to be asked
}

// A bounded parse builds what it measured and judged: every list and every long string holds its
// values and no room to spare, whatever their lengths, so what a document costs does not depend on
// where a list's growth happened to stop.
TEST(JsonParse, ABoundedParseBuildsEveryListAtItsLength) {
  std::string text = R"({"rows":[)";
  for (int i = 0; i < 1000; ++i) {
    // Appended piece by piece: g++ 12 warns wrongly of overlapping copies in `"," + std::string(...)`.
    if (i > 0) text += ',';
    text += '[';
    text += std::to_string(i);
    text += R"(,"行)";
    text += std::to_string(i);
    text += R"(の名前はそれなりに長い",)";
    text += std::to_string(i % 7);
    text += ".5,";
    text += i % 2 ? "{}" : "[]";
    text += ']';
  }
  text += R"(],"ids":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17],"name":"店の名前として長めの文字列"})";
  const Bound bound;
  auto tree = parse(text, &bound);
  ASSERT_TRUE(tree) << tree.error();
  int lists = 0;
  auto exact = [&](const auto& self, const Value& v) -> bool {
    if (v.is_string()) return v.as_string().capacity() == std::max(v.as_string().size(), std::string().capacity());
    if (v.is_array()) {
      ++lists;
      const Array& a = v.as_array();
      return a.capacity() == a.size() && std::all_of(a.begin(), a.end(), [&](const Value& e) { return self(self, e); });
    }
    if (v.is_object()) {
      ++lists;
      const Object& o = v.as_object();
      return o.capacity() == o.size() && std::all_of(o.begin(), o.end(), [&](const Member& m) {
               return m.first.capacity() == std::max(m.first.size(), std::string().capacity()) && self(self, m.second);
             });
    }
    return true;
  };
  EXPECT_TRUE(exact(exact, *tree));
  EXPECT_EQ(lists, 2003);
  EXPECT_EQ(to_text(*tree), text);
}

TEST(JsonParse, ReportsLineAndColumn) {
  auto v = parse("{\n  \"a\": tru\n}");
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().find("at line "), std::string::npos) << v.error();
}

TEST(JsonWrite, EscapesOnlyWhatJsonNeeds) {
  EXPECT_EQ(to_text(Value(std::string("a\"b\\c\b\f\n\r\t\x01\x1f/日本"))),
            R"("a\"b\\c\b\f\n\r\t\u0001\u001f/日本")");
  // Bytes that are no UTF-8 cannot reach the page as broken JSON.
  EXPECT_EQ(to_text(Value(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
  // Escapes and broken bytes at either end of a string or of a plain run, and no escape at all.
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain ~text~", R"("plain ~text~")"},
      {"\"", R"("\"")"},
      {"\nab\\", R"("\nab\\")"},
      {"\xff\x7f\xe6\x97", "\"\xEF\xBF\xBD\x7f\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {std::string("a\0b", 3), R"("a\u0000b")"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_text(Value(c.in)), c.out) << c.in;
}

TEST(JsonWrite, WholeNumbersAtTheirLimits) {
  EXPECT_EQ(to_text(Value(std::int64_t{-9223372036854775807 - 1})), "-9223372036854775808");
  EXPECT_EQ(to_text(Value(std::int64_t{9223372036854775807})), "9223372036854775807");
  EXPECT_EQ(to_text(Value(std::uint64_t{18446744073709551615u})), "18446744073709551615");
  EXPECT_EQ(to_text(Value(std::int64_t{0})), "0");
}

TEST(JsonWrite, RoundTripsCompactlyInStoredOrder) {
  const char* text = R"({"z":[1,-2,true,null,"x"],"a":{"b":1.5,"c":[]},"e":1e+300})";
  auto v = parse(text);
  ASSERT_TRUE(v);
  EXPECT_EQ(to_text(*v), text);
  EXPECT_EQ(to_text(Value(0.1)), "0.1");
  EXPECT_EQ(to_text(Value(std::nan(""))), "null");
}

TEST(JsonWrite, RealsAlwaysCarryAPointOrAnExponent) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1000.0, "1000.0"}, {0.5, "0.5"},       {1e-7, "1e-7"},       {1e16, "1e16"},
      {1e15, "1000000000000000.0"},           {123.456, "123.456"}, {-2.5, "-2.5"},
      {0.0, "0.0"},       {-0.0, "-0.0"},     {0.00001, "0.00001"}, {1.25e-5, "0.0000125"},
      {1.5e300, "1.5e300"}, {1.2345678901234567e20, "1.2345678901234567e20"}, {5e-324, "5e-324"},
      {0.1 + 0.2, "0.30000000000000004"},     {1.25, "1.25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real(c.value), c.text);
    auto back = parse(format_real(c.value));
    ASSERT_TRUE(back) << c.text;
    EXPECT_TRUE(back->is_real()) << c.text;
    EXPECT_EQ(back->as_double(), c.value) << c.text;
  }
  EXPECT_EQ(format_real(std::nan("")), "null");
  Writer w;
  w.begin_array().real(2.0).value(2.0).end_array();
  EXPECT_EQ(w.text(), "[2.0,2]");
}

}  // namespace
}  // namespace harvo::json
