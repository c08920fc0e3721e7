/*
 * Tests read_csv and CsvWriter. Reading keeps every field byte for byte, with no trimming, takes
 * CRLF, LF and a lone CR as line ends, skips empty lines, and refuses broken quoting with an Error
 * of kind csv. Writing quotes only the fields that need it and ends each record with CRLF. It
 * refuses records whose field count differs from the first, and it refuses text that is not valid
 * UTF-8 once finished. What the writer produces reads back unchanged.
 */
#include "text/csv.hpp"

#include <gtest/gtest.h>

namespace harvo::text {
namespace {

using Records = std::vector<CsvRecord>;

TEST(CsvRead, ReadsRecordsAsTheyStand) {
  struct Case {
    const char* name;
    std::string text;
    Records want;
  };
  // A line with nothing on it gives no record, but a line holding only a quoted empty field gives
  // one record with one empty field.
  const Case cases[] = {
      {"plain, all line ends", "a,b\r\nc\nd,e,f\rg", {{"a", "b"}, {"c"}, {"d", "e", "f"}, {"g"}}},
      {"empty lines skipped", "\r\n\na\r\n\r\n\nb\n\n", {{"a"}, {"b"}}},
      {"empty fields kept", ",a,,\n,", {{"", "a", "", ""}, {"", ""}}},
      {"no trimming", " a , b \t\n\u3000x", {{" a ", " b \t"}, {"\u3000x"}}},
      {"quoted separators and line ends", "\"a,b\",\"c\r\nd\",\"e\nf\"\n", {{"a,b", "c\r\nd", "e\nf"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
      {"quoted empty field is a record", "\"\"\n", {{""}}},
      {"quoted field at end without line end", "x,\"9:00,18:00\"", {{"x", "9:00,18:00"}}},
      {"nothing at all", "", {}},
  };
  for (const auto& c : cases) {
    auto got = read_csv(c.text);
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(CsvRead, RefusesWhatCannotBeRead) {
  // The inputs are an unclosed quote, text after a closing quote, a quote inside an unquoted
  // field, a field left open because its last two quotes are one escaped quote, and a space after
  // a closing quote.
  for (std::string text : {"a,\"open", "\"a\"b,c", "a\"b,c", "ok\n\"x\"\"", "x,\"y\" \n"}) {
    auto got = read_csv(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().kind, Error::Kind::csv) << text;
  }
}

TEST(CsvWrite, QuotesOnlyWhereNeededAndEndsEveryRecordWithCrLf) {
  CsvWriter w;
  ASSERT_TRUE(w.write_record({"a", "9:00,18:00", "say \"hi\"", "line\nbreak", "cr\r", ""}));
  // The ideographic space stays bare: whitespace is not quoted, just as the reader keeps it
  // untrimmed.
  ASSERT_TRUE(w.write_record({"休み", "", "x", "y", "z", "\u3000"}));
  auto text = std::move(w).finish();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "a,\"9:00,18:00\",\"say \"\"hi\"\"\",\"line\nbreak\",\"cr\r\",\r\n"
            "休み,,x,y,z,\u3000\r\n");
  // What is written reads back as it was.
  auto back = read_csv(*text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)[0][2], "say \"hi\"");
  // The lone CR survives only because it was quoted; bare, it would end the record.
  EXPECT_EQ((*back)[0][4], "cr\r");
}

// Written bare, a lone empty field would be an empty line, which the reader skips, so reading back
// {""} shows the writer keeps it readable as one field.
TEST(CsvWrite, ALoneEmptyFieldSurvivesTheRoundTrip) {
  CsvWriter w;
  ASSERT_TRUE(w.write_record({""}));
  ASSERT_TRUE(w.write_record({"a"}));
  auto text = std::move(w).finish();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(read_csv(*text).value(), (Records{{""}, {"a"}}));
}

TEST(CsvWrite, RefusesRecordsOfAnotherLengthAndInvalidText) {
  CsvWriter w;
  ASSERT_TRUE(w.write_record({"a", "b"}));
  // The first record fixes the count at two fields. A longer or shorter record is refused and adds
  // nothing to the text, as the final text shows.
  auto longer = w.write_record({"a", "b", "c"});
  ASSERT_FALSE(longer.has_value());
  EXPECT_EQ(longer.error().kind, Error::Kind::csv);
  EXPECT_FALSE(w.write_record({"a"}).has_value());
  ASSERT_TRUE(w.write_record({"c", "d"}));
  EXPECT_EQ(std::move(w).finish().value(), "a,b\r\nc,d\r\n");

  CsvWriter bad;
  // A 0xFF byte is never valid UTF-8, yet write_record accepts it: the refusal comes only at
  // finish.
  ASSERT_TRUE(bad.write_record({"\xff"}));
  EXPECT_FALSE(std::move(bad).finish().has_value());
}

}  // namespace
}  // namespace harvo::text
