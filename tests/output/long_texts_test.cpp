// Every output of a month costs about what it draws, however long a text the user saved: a store
// whose one text runs to 200,000 characters still gives its chart, picture, PDF and workbook
// promptly, and no page carries the text whole to the renderer; the workbook holds as much of it
// as a cell can.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "commands/dispatcher.hpp"
#include "db/conditions.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/store_fixture.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "output/month_fixture.hpp"
#include "output/workbook_reader.hpp"

namespace harvo::output {
namespace {

using output::testing::kCellLimit;
using output::testing::open_workbook;
using output::testing::pattern_shift;
using output::testing::read_file;
using output::testing::utf16_units;
using output::testing::Workbook;

constexpr std::size_t kLength = 200000;
// Far below what laying out the whole text took (minutes), and loose enough for the sanitizer
// build on a loaded machine with two cores.
constexpr double kBoundSeconds = 5;
// The chart of this small month is a few tens of kilobytes; the long text alone is some 540.
constexpr std::size_t kChartBytes = 100000;

// The first `length` characters of the long text.
std::string long_text(std::size_t length = kLength) {
  std::string s;
  s.reserve(length * 3);
  for (std::size_t i = 0; i < length; ++i) s += i % 7 == 3 ? "a" : "あ";
  return s;
}

struct LongText {
  const char* what;
  const char* sql;  // sets the text bound as ?1
  // The workbook's cell that shows the text, between which of the sheet's own texts; none when
  // the workbook shows no such text.
  const char* cell = nullptr;
  const char* before = "";
  const char* after = "";
};

// Names the case in the test's own name and in its messages.
void PrintTo(const LongText& t, std::ostream* os) { *os << t.what; }

const LongText kTexts[] = {
    {"store name", "UPDATE store SET name = ?1", "A1", "2026年4月　シフト表（", "）"},
    {"pattern name", "UPDATE shift_pattern SET name = ?1", "B4"},
    {"role name", "UPDATE role SET name = ?1 || id"},
    {"staff name", "UPDATE staff SET name = ?1", "A4", "", "さん"},
    {"calendar note", "INSERT INTO calendar_day (date, kind, note) VALUES ('2026-04-03', 'normal', ?1)"},
    {"actual work note",
     "INSERT INTO actual_work (staff_id, date, worked, note) SELECT id, '2026-04-01', 1, ?1 FROM staff"},
};

class LongTexts : public ::testing::TestWithParam<LongText> {
 protected:
  void SetUp() override {
    db.conn = std::move(store.conn);
    db.data_dir = store.folder.path();
    services.db = &db;
    auto patterns = db::list_shift_patterns(db.conn);
    ASSERT_TRUE(patterns && patterns->size() >= 2);
    for (int i = 0; i < 2; ++i) {
      model::StaffInput in;
      in.name = i == 0 ? "山田 花子" : "佐藤 太郎";
      in.employment = "part_time";
      in.status = "active";
      in.availableWeekdays = 0x7F;
      auto id = db::upsert_staff(db.conn, in, false);
      ASSERT_TRUE(id) << id.error().message;
      for (const char* date : {"2026-04-01", "2026-04-02", "2026-04-03"}) {
        auto r = db::set_month_assignment(db.conn, pattern_shift(*id, date, (*patterns)[i].id));
        ASSERT_TRUE(r) << r.error().message;
      }
    }
    auto changed = db.conn.execute(GetParam().sql, long_text());
    ASSERT_TRUE(changed) << changed.error().message;
    ASSERT_GT(*changed, 0) << GetParam().what;
  }

  // The reply of one command and the seconds it took.
  std::pair<commands::Reply, double> timed(const std::string& name, const std::string& args) {
    const auto start = std::chrono::steady_clock::now();
    commands::Reply r = dispatcher.invoke(name, *json::parse(args), services);
    return {std::move(r), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
  }

  harvo::testing::StoreDb store;
  startup::Db db;
  commands::Services services;
  commands::Dispatcher dispatcher;
  harvo::testing::TempFolder out;
};

TEST_P(LongTexts, EveryOutputDrawsPromptly) {
  const std::string month = R"("year":2026,"month":4)";
  auto [svg, svg_seconds] = timed("shift_svg", "{" + month + "}");
  ASSERT_TRUE(svg) << svg.error();
  EXPECT_LT(svg_seconds, kBoundSeconds);
  // The chart, which the page prints as it is, carries no more of the text than fits on it.
  EXPECT_LT(svg->size(), kChartBytes);

  auto [preview, preview_seconds] = timed("preview_shift", "{" + month + "}");
  EXPECT_TRUE(preview) << preview.error();
  EXPECT_LT(preview_seconds, kBoundSeconds);

  for (const char* kind : {"png", "pdf", "excel"}) {
    const std::string path = json::to_json_text((out / (std::string("shift.") + kind)).string());
    auto [file, seconds] = timed("export_shift", "{" + month + R"(,"kind":")" + kind + R"(","path":)" + path + "}");
    EXPECT_TRUE(file) << kind << ": " << file.error();
    EXPECT_LT(seconds, kBoundSeconds) << kind;
  }

  // A cell holds no more than a spreadsheet keeps in one, and the text's cell as much of its
  // start as fits there with "…": every character of it takes one unit.
  Workbook workbook = open_workbook(read_file(out / "shift.excel"));
  ASSERT_FALSE(workbook.cells.empty());
  for (const auto& [ref, text] : workbook.cells) EXPECT_LE(utf16_units(text), kCellLimit) << ref;
  if (const LongText& t = GetParam(); t.cell) {
    const std::size_t room = kCellLimit - utf16_units(t.before) - utf16_units(t.after);
    EXPECT_EQ(workbook.cells[t.cell], t.before + long_text(room - 1) + "…" + t.after);
  }
}

INSTANTIATE_TEST_SUITE_P(EachText, LongTexts, ::testing::ValuesIn(kTexts), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
});

}  // namespace
}  // namespace harvo::output
