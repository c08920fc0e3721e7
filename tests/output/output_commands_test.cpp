/*
 * Drives the month output commands through the dispatcher against a real store database, checking
 * the month guard, the chart's texts, the preview picture, each export kind, and that failed
 * exports leave files untouched. SetUp moves the fixture's connection into the startup Db and
 * points services at it, so every call reads the same stored month. It writes a store row, three
 * people and four assignment rows before any test runs. call parses JSON arguments and invokes a
 * command by name; text_of unwraps a reply that holds a JSON string.
 */
#include <glib.h>
#include <gtest/gtest.h>


#include "commands/dispatcher.hpp"
#include "db/conditions.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/store_fixture.hpp"
#include "json/parse.hpp"
#include "output/month_fixture.hpp"
#include "output/output_test_util.hpp"
#include "text/text_pattern.hpp"

namespace harvo::output {
namespace {

namespace fs = std::filesystem;
using output::testing::custom_shift;
using output::testing::pattern_shift;
using output::testing::read_file;
using output::testing::rest_row;
using output::testing::run;
using output::testing::write_file;

// The answer for a year or month outside the allowed range, here 1999, 2101, month 0 and month 13.
constexpr const char* kMonthRefused = "その年月は開けません。「前の月」「次の月」で移動してください。";
constexpr const char* kNoShift = "まだシフトを作っていません";

// A real store database file with two active people, one on leave, the seeded patterns and a few
// days of April 2026.
class OutputCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The connection moves out of store, but store still owns the folder whose path becomes
    // data_dir.
    db.conn = std::move(store.conn);
    db.data_dir = store.folder.path();
    services.db = &db;
    model::Store s;
    s.name = "駅前店";
    s.openWeekdays = 0x7F;
    ASSERT_TRUE(db::update_store_row(db.conn, s));
    hanako = add_staff("山田 花子", "active");
    taro = add_staff("佐藤 太郎", "active");
    // Only the people on leave get no row, which ShiftSvgDrawsTheStoredMonth checks by the absence
    // of "休職".
    add_staff("休職 中", "leave");
    auto patterns = db::list_shift_patterns(db.conn);
    // The rows of 2026-04-01 use two seeded patterns; the first is kept so the chart test can look
    // for its short label.
    ASSERT_TRUE(patterns && patterns->size() >= 2);
    first_pattern = (*patterns)[0];
    for (const model::Assignment& a :
         {pattern_shift(hanako, "2026-04-01", first_pattern.id), pattern_shift(taro, "2026-04-01", (*patterns)[1].id),
          custom_shift(hanako, "2026-04-02", 600, 1500, 60), rest_row(taro, "2026-04-02")}) {
      auto r = db::set_month_assignment(db.conn, a);
      ASSERT_TRUE(r) << r.error().message;
    }
  }

  model::Id add_staff(const std::string& name, const std::string& status) {
    model::StaffInput in;
    in.name = name;
    in.employment = "part_time";
    in.status = status;
    in.availableWeekdays = 0x7F;
    auto id = db::upsert_staff(db.conn, in, false);
    EXPECT_TRUE(id) << id.error().message;
    // On failure the id is 0 and the EXPECT records the error without stopping SetUp.
    return id ? *id : 0;
  }

  commands::Reply call(const std::string& name, const std::string& args) {
    return dispatcher.invoke(name, *json::parse(args), services);
  }
  // The text of a reply that is a JSON string.
  std::string text_of(const commands::Reply& r) {
    EXPECT_TRUE(r) << r.error();
    // A failed reply or one that is not a JSON string yields "", so the callers' string checks
    // fail instead of crashing.
    if (!r) return "";
    auto v = json::parse(*r);
    return v && v->is_string() ? v->as_string() : "";
  }

  harvo::testing::StoreDb store;
  startup::Db db;
  commands::Services services;
  commands::Dispatcher dispatcher;
  model::Id hanako = 0, taro = 0;
  model::ShiftPattern first_pattern;
  harvo::testing::TempFolder out;
};

TEST_F(OutputCommands, MonthGuardAndMonthWithoutRows) {
  for (const char* args : {R"({"year":1999,"month":4})", R"({"year":2101,"month":4})", R"({"year":2026,"month":0})",
                           R"({"year":2026,"month":13})"}) {
    for (const char* name : {"shift_svg", "preview_shift"}) EXPECT_EQ(call(name, args).error(), kMonthRefused) << args;
  }
  // May 2026 has no assignment rows, so both drawing commands answer kNoShift rather than an empty
  // chart.
  EXPECT_EQ(call("shift_svg", R"({"year":2026,"month":5})").error(), kNoShift);
  EXPECT_EQ(call("preview_shift", R"({"year":2026,"month":5})").error(), kNoShift);
  // The chart comes first: an unknown kind on an empty month answers the empty month.
  EXPECT_EQ(call("export_shift", R"({"year":2026,"month":5,"kind":"gif","path":"/nowhere/x"})").error(), kNoShift);
}

TEST_F(OutputCommands, ShiftSvgDrawsTheStoredMonth) {
  std::string svg = text_of(call("shift_svg", R"({"year":2026,"month":4})"));
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1123\" height=\"794\""));
  for (std::string part : {">2026年4月　シフト表<", ">駅前店<", ">山田 花子さん<", ">佐藤 太郎さん<", ">10:00〜<"}) {
    EXPECT_NE(svg.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(svg.find("休職"), std::string::npos);  // only active staff have rows
  // substr(0, 3) takes the first three bytes of the pattern name.
  EXPECT_NE(svg.find(">" + first_pattern.name.substr(0, 3) + "</text>"), std::string::npos);
}

TEST_F(OutputCommands, PreviewIsASmallPngOfTheChart) {
  std::string url = text_of(call("preview_shift", R"({"year":2026,"month":4})"));
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(url.starts_with(prefix));
  std::string b64 = url.substr(prefix.size());
  // Base64 checks: the length is a multiple of 4, at most two '=' pad it, and every character
  // before the padding is in the alphabet.
  EXPECT_EQ(b64.size() % 4, 0u);
  const std::size_t body = b64.find_last_not_of('=') + 1;
  EXPECT_LE(b64.size() - body, 2u);
  // If no character is outside the alphabet, find_first_not_of gives npos, which min turns into
  // the full length.
  EXPECT_EQ(std::min(b64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
                     b64.size()),
            body);
  gsize n = 0;
  guchar* raw = g_base64_decode(b64.c_str(), &n);
  std::string png(reinterpret_cast<char*>(raw), n);
  g_free(raw);
  // A PNG starts with an 8-byte signature and the IHDR chunk's length and type, so width sits at
  // byte 16 and height at byte 20, both big-endian.
  ASSERT_GE(png.size(), 24u);
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 898u);
  EXPECT_EQ(be32(20), 635u);
}

TEST_F(OutputCommands, ExportWritesEachKind) {
  struct Case {
    const char* kind;
    const char* file;
    const char* magic;
  } cases[] = {{"excel", "shift.xlsx", "PK\x03\x04"}, {"png", "shift.png", "\x89PNG"}, {"pdf", "shift.pdf", "%PDF-"}};
  for (const Case& c : cases) {
    fs::path target = out / c.file;
    auto reply = call("export_shift", std::string(R"({"year":2026,"month":4,"kind":")") + c.kind + R"(","path":)" +
                                          json::to_json_text(target.string()) + "}");
    ASSERT_TRUE(reply) << c.kind << ": " << reply.error();
    std::string bytes = read_file(target);
    EXPECT_EQ(*reply, std::to_string(bytes.size())) << c.kind;
    EXPECT_TRUE(bytes.starts_with(c.magic)) << c.kind;
  }
  // The exported PNG is the picture-mode chart at twice the size: two staff rows and one legend
  // line give 118 + 4 × 46 + 44 + 16 = 362 units.
  std::string png = read_file(out / "shift.png");
  EXPECT_EQ(png.substr(16, 8), std::string("\x00\x00\x08\xc6\x00\x00\x02\xd4", 8));  // 2246 x 724
  // The PDF carries our two faces and nothing else.
  std::string fonts = run("pdffonts '" + (out / "shift.pdf").string() + "'");
  const harvo::testing::Pattern face("\\+(NotoSansJP-(Regular|Bold)) ");
  std::set<std::string> seen;
  std::istringstream lines(fonts);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // pdffonts prints two header lines before one line per font.
    if (++count <= 2) continue;
    const auto m = face.search(line);
    ASSERT_TRUE(m) << line;
    // The face pattern's '+' requires a subset tag before the font name, and two adjacent "yes"
    // columns must follow.
    EXPECT_NE(line.find(" yes yes "), std::string::npos) << line;
    seen.insert((*m)[1]);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"NotoSansJP-Regular", "NotoSansJP-Bold"}));
  fs::copy_file(out / "shift.pdf", output::testing::artefact_dir() / "exported.pdf",
                fs::copy_options::overwrite_existing);
}

// Nothing the user had is lost: an unknown kind, a folder that is not there, or the store's own
// database file as target leave every file as it was.
TEST_F(OutputCommands, FailedExportKeepsFiles) {
  fs::path target = out / "keep.pdf";
  write_file(target, "the user's earlier file");
  auto args = [&](const std::string& kind, const fs::path& path) {
    return R"({"year":2026,"month":4,"kind":")" + kind + R"(","path":)" + json::to_json_text(path.string()) + "}";
  };
  // Kinds match exactly: a different case, a trailing space or an empty kind are all refused.
  for (const char* kind : {"PNG", "Excel", "pdf ", ""}) {
    EXPECT_EQ(call("export_shift", args(kind, target)).error(), "その形では保存できません") << kind;
  }
  EXPECT_EQ(read_file(target), "the user's earlier file");

  auto missing = call("export_shift", args("pdf", out / "missing" / "x.pdf"));
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
  // A failed export creates no folder on the way to its target.
  EXPECT_FALSE(fs::exists(out / "missing"));

  const fs::path db_file = store.folder / "shift.db";
  const auto before = fs::file_size(db_file);
  // The same database file spelled with a "." segment must be refused as well.
  for (const fs::path& p : {db_file, store.folder / "." / "shift.db"}) {
    EXPECT_EQ(call("export_shift", args("excel", p)).error(), "その場所には保存できません。別の場所を選んでください。");
  }
  EXPECT_EQ(fs::file_size(db_file), before);
  // After all the refused exports the month still draws, so the database stayed usable.
  EXPECT_TRUE(text_of(call("shift_svg", R"({"year":2026,"month":4})")).starts_with("<svg"));
}

}  // namespace
}  // namespace harvo::output
