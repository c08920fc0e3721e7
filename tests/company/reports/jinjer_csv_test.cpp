/*
 * Tests export_jinjer_csv, which takes Shift_JIS template bytes, a company, a year, month and
 * store, and returns the template with its day cells filled from that store's duties. It returns a
 * Japanese message on refusal. Helpers build templates as CSV records and encode them the way the
 * exporter expects. The company fixture supplies people, jinjer ids and duties. The tests cover a
 * real fixture file, templates without employee rows, a leap February, and the order in which
 * refusals are checked.
 */
#include "company/reports/jinjer_csv.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "text/csv.hpp"
#include "text/shift_jis.hpp"

namespace harvo::company {
namespace {

using text::CsvRecord;
using Rows = std::vector<CsvRecord>;

// Binary mode keeps the Shift_JIS bytes and CR LF endings exactly as stored. HARVO_SOURCE_DIR
// comes from the build.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(HARVO_SOURCE_DIR) + "/tests/fixtures/company/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls value() on both the decode and parse results, so it is only for bytes the test expects to
// be valid.
Rows decode(const std::string& bytes) {
  return text::read_csv(text::decode_shift_jis(bytes).value()).value();
}

// Rows of any length, as a template may have them.
std::string encode(const Rows& rows) {
  // A fresh writer per record joins records of differing lengths into one text, which is then
  // encoded to Shift_JIS once.
  std::string out;
  for (const auto& r : rows) {
    text::CsvWriter w;
    EXPECT_TRUE(w.write_record(r).has_value());
    out += std::move(w).finish().value();
  }
  return text::encode_shift_jis(out).value();
}

// 従業員ID, 氏名, then one column per day of March 2026, then a total.
CsvRecord march_header() {
  CsvRecord h{"従業員ID", "氏名"};
  // Two leading cells, 31 day cells and the total make 34 cells, the width the other helpers pad
  // rows to. Day d lands in column d + 1.
  for (int d = 1; d <= 31; ++d) h.push_back(std::to_string(d));
  h.push_back("合計");
  return h;
}

CsvRecord employee_row(const std::string& id, const std::string& name) {
  // Sized to match march_header, with every day cell left empty.
  CsvRecord r(34);
  r[0] = id;
  r[1] = name;
  return r;
}

Person person(std::int64_t id, const std::string& name, std::int64_t home, std::vector<std::int64_t> stores) {
  Person p;
  p.staff.id = id;
  p.staff.name = name;
  p.staff.status = "active";
  p.homeStoreId = home;
  for (auto s : stores) p.memberships.push_back({s, {}});
  return p;
}

Duty duty(std::int64_t person_id, std::int64_t store, const std::string& date, std::int64_t from, std::int64_t to,
          std::int64_t brk = 0, std::int64_t brk_start = 0) {
  Duty d;
  d.id = from * 1000 + person_id;
  d.personId = person_id;
  d.storeId = store;
  d.date = date;
  d.label = "日勤";
  d.fromMin = from;
  d.toMin = to;
  d.breakMin = brk;
  d.breakStartMin = brk_start;
  return d;
}

// Two stores; 山田 (E001) belongs to store 1, 髙橋 (E002) to store 2, 佐藤 (E003) to store 1 without
// duties, 鈴木 has no jinjer id and belongs to store 2 only.
Company company() {
  Company c;
  c.stores = {{1, "本店", {}}, {2, "駅前店", {}}};
  c.people = {person(10, "山田　花子", 1, {1}), person(11, "髙橋 一郎", 2, {2}), person(12, "佐藤", 1, {1}),
              person(13, "鈴木", 2, {2})};
  // The last field is the jinjer id, the one the refusal cases overwrite. Person 13 has no entry
  // here.
  c.planningPolicy.people = {{10, "middle", false, false, "E001"}, {11, "senior", false, false, "E002"},
                             {12, "junior", false, false, "E003"}};
  c.duties = {
      duty(10, 1, "2026-03-01", 540, 1080, 60, 720),  // 9:00-18:00, break 12:00-13:00
      duty(10, 1, "2026-03-02", 1320, 1440),          // ends at midnight exactly
      duty(10, 2, "2026-03-03", 600, 900),            // helps at the other store
      duty(10, 1, "2026-04-01", 540, 600),            // another month
      duty(11, 2, "2026-03-01", 540, 600),
  };
  return c;
}

TEST(JinjerCsv, FillsARealTemplate) {
  std::string bytes = read_fixture("jinjer_march_2026.csv");
  Rows before = decode(bytes);
  auto out = export_jinjer_csv(company(), 2026, 3, 1, bytes);
  ASSERT_TRUE(out.has_value()) << out.error();
  Rows after = decode(*out);
  ASSERT_EQ(after.size(), before.size());
  // Title, note and header rows come back as they were; so do the rows of people who neither
  // belong to the store nor work there (E002) and of ids nobody has (X999).
  for (std::size_t r : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(after[r], before[r]) << r;
  const CsvRecord& yamada = after[3];
  EXPECT_EQ(yamada[0], "E001");
  EXPECT_EQ(yamada[1], "山田\u3000花子");
  EXPECT_EQ(yamada[2], "パート");
  // Minutes 540 and 1080 give 9:00 and 18:00. The break start 720 and 720 + 60 = 780 give 12:00
  // and 13:00.
  EXPECT_EQ(yamada[3], "9:00,18:00,12:00,13:00");
  // Minute 1440 is written as 24:00, not 0:00.
  EXPECT_EQ(yamada[4], "22:00,24:00");
  EXPECT_EQ(yamada[5], "");  // working at the other store that day
  // Day d sits in column 2 + d in this fixture. A day with no duty at the store becomes 休み, and
  // the April duty fills nothing.
  for (int day = 4; day <= 31; ++day) EXPECT_EQ(yamada[2 + day], "休み") << day;
  // Cells with times are quoted, as the comma inside requires; the file ends each record with CR LF.
  std::string text = text::decode_shift_jis(*out).value();
  EXPECT_NE(text.find("E001,山田\u3000花子,パート,\"9:00,18:00,12:00,13:00\",\"22:00,24:00\",,休み,"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The first line feed directly follows a carriage return, so no bare LF line ending appears
  // before it.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

TEST(JinjerCsv, AnEmptyTemplateGetsOneRowPerPersonOfTheStore) {
  Company c = company();
  c.duties.push_back(duty(11, 1, "2026-03-05", 540, 600));  // 髙橋 helps at store 1 once
  // Runs once with no employee rows and once with a blank row and a row of a space and an
  // ideographic space. Both give the same five rows, so blank rows do not survive.
  for (const Rows& tail : {Rows{}, Rows{CsvRecord(34), CsvRecord{" ", "\u3000"}}}) {
    Rows t{{"タイトル", "", ""}, march_header()};
    // Every row is padded to 34 cells; the refusal cases show that a template whose rows differ in
    // length is rejected.
    t[0].resize(34);
    for (const auto& r : tail) {
      t.push_back(r);
      t.back().resize(34);
    }
    auto out = export_jinjer_csv(c, 2026, 3, 1, encode(t));
    ASSERT_TRUE(out.has_value()) << out.error();
    Rows rows = decode(*out);
    // Members and workers with an id, in document order: 山田, 髙橋 (worker), 佐藤 (member).
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2][0], "E001");
    EXPECT_EQ(rows[3][0], "E002");
    EXPECT_EQ(rows[3][1], "髙橋 一郎");
    // Day 5 sits in column 1 + 5 under march_header. 540 to 600 minutes gives 9:00,10:00.
    EXPECT_EQ(rows[3][1 + 5], "9:00,10:00");
    EXPECT_EQ(rows[3][1 + 1], "");  // on the 1st he works at his own store
    EXPECT_EQ(rows[3][1 + 2], "休み");
    EXPECT_EQ(rows[4][0], "E003");
    for (int day = 1; day <= 31; ++day) EXPECT_EQ(rows[4][1 + day], "休み") << day;
    // Column 33 is the 合計 column and stays empty.
    EXPECT_EQ(rows[4][33], "");
  }
}

TEST(JinjerCsv, LeapFebruaryFillsTwentyNineDays) {
  Company c = company();
  c.duties = {duty(10, 1, "2028-02-29", 540, 600)};
  CsvRecord h{"従業員ID"};
  // Here day d sits in column d, and there is no name column.
  for (int d = 1; d <= 31; ++d) h.push_back("2/" + std::to_string(d));
  CsvRecord row(32);
  row[0] = "E001";
  row[30] = "x";
  row[31] = "y";
  auto out = export_jinjer_csv(c, 2028, 2, 1, encode({h, row}));
  ASSERT_TRUE(out.has_value()) << out.error();
  Rows rows = decode(*out);
  EXPECT_EQ(rows[1][28], "休み");
  EXPECT_EQ(rows[1][29], "9:00,10:00");
  // Cells of columns that name no day of the month keep their old contents.
  EXPECT_EQ(rows[1][30], "x");  // "2/30" names no day of February
  EXPECT_EQ(rows[1][31], "y");
}

// Each case changes one thing from a valid setup; the setup changes to month, year and store show
// that those are checked first. Where a case breaks two rules, the expected message shows which
// check runs first.
TEST(JinjerCsv, RefusalsInTheirOrder) {
  const Rows good{march_header(), employee_row("E001", "山田"), employee_row("E002", "髙橋")};
  struct Case {
    const char* name;
    std::function<void(Company&, Rows&, std::int32_t&, std::uint32_t&, std::int64_t&)> change;
    std::string message;
  };
  const std::string not_a_template = "テンプレートはジンジャー勤怠から取得したShift_JISのCSVを選んでください";
  const std::string month = "その年月は開けません。「前の月」「次の月」で移動してください。";
  const Case cases[] = {
      {"month 13", [](Company&, Rows&, std::int32_t&, std::uint32_t& m, std::int64_t& s) { m = 13; s = 99; }, month},
      {"year 1999", [](Company&, Rows&, std::int32_t& y, std::uint32_t&, std::int64_t&) { y = 1999; }, month},
      {"lowest year", [](Company&, Rows&, std::int32_t& y, std::uint32_t&, std::int64_t&) { y = INT32_MIN; }, month},
      {"no such store", [](Company&, Rows& t, std::int32_t&, std::uint32_t&, std::int64_t& s) { s = 3; t.clear(); },
       "出力する店舗を選んでください"},
      // The template is read before the people are looked at.
      {"template without header", [](Company& c, Rows& t, auto&, auto&, auto&) { t[0].resize(31); c.planningPolicy.people[1].jinjerId = "E001"; },
       "対象月の日付列と従業員ID列があるジンジャー月次テンプレートを選んでください"},
      {"same jinjer id twice", [](Company& c, Rows&, auto&, auto&, auto&) { c.planningPolicy.people[2].jinjerId = "E002"; },
       "ジンジャー従業員IDが重複しています"},
      {"worker without id", [](Company& c, Rows&, auto&, auto&, auto&) { c.duties.push_back(duty(13, 1, "2026-03-09", 540, 600)); },
       "勤務のある職員にジンジャー従業員IDが未設定です"},
      {"rows without ids", [](Company&, Rows& t, auto&, auto&, auto&) { t[1][0] = " "; t[2][0] = ""; },
       "テンプレートの職員行に従業員IDがありません"},
      {"same id on two rows", [](Company&, Rows& t, auto&, auto&, auto&) { t[2][0] = " E001 "; },
       "テンプレート内に同じ従業員IDが複数あります"},
      {"two duties on one day", [](Company& c, Rows&, auto&, auto&, auto&) { c.duties.push_back(duty(10, 1, "2026-03-02", 600, 700)); },
       "2026-03-02に同じ職員の勤務が複数あります。ジンジャーの1日1セルに表せません"},
      {"duty past midnight", [](Company& c, Rows&, auto&, auto&, auto&) { c.duties[1].toMin = 1441; },
       "2026-03-02の夜間勤務はジンジャーの時刻表記を確認してから出力してください"},
      {"break past midnight", [](Company& c, Rows&, auto&, auto&, auto&) { c.duties[0].breakStartMin = 1400; },
       "2026-03-01の夜間勤務はジンジャーの時刻表記を確認してから出力してください"},
      {"worker not in the template", [](Company&, Rows& t, auto&, auto&, auto&) { t[1][0] = "E777"; },
       "勤務のある職員がテンプレートにいません。対象の打刻グループと従業員IDを確認してください"},
      {"5,001 rows", [](Company&, Rows& t, auto&, auto&, auto&) { t.resize(1 + 5001, employee_row("Z", "")); t[1] = employee_row("E001", ""); },
       "ジンジャーCSVの上限5,000件を超えています。打刻グループを分けてください"},
      {"rows of other lengths", [](Company&, Rows& t, auto&, auto&, auto&) { t.insert(t.begin(), CsvRecord{"タイトル"}); },
       not_a_template},
      {"a row longer than its header", [](Company&, Rows& t, auto&, auto&, auto&) { t[2].push_back("メモ"); },
       not_a_template},
      {"name outside Shift_JIS", [](Company& c, Rows& t, auto&, auto&, auto&) { t.resize(1); c.people[2].staff.name = "佐藤😀"; },
       "ジンジャーCSVに使用できない文字があります。氏名やテンプレートを確認してください"},
  };
  for (const auto& c : cases) {
    Company doc = company();
    Rows t = good;
    std::int32_t year = 2026;
    std::uint32_t mon = 3;
    std::int64_t store = 1;
    c.change(doc, t, year, mon, store);
    // The template is encoded after the change, so the edited rows are what the exporter sees.
    auto out = export_jinjer_csv(doc, year, mon, store, t.empty() ? std::string("\xFF") : encode(t));
    ASSERT_FALSE(out.has_value()) << c.name;
    EXPECT_EQ(out.error(), c.message) << c.name;
  }
  // Exactly 5,000 rows pass.
  Rows many = good;
  // One header plus 5,000 employee rows is accepted, so the 5,000 limit counts only rows after the
  // header. All filler rows carry Z, which no person in the fixture has.
  many.resize(1 + 5000, employee_row("Z", ""));
  many[1] = employee_row("E001", "");
  EXPECT_TRUE(export_jinjer_csv(company(), 2026, 3, 1, encode(many)).has_value());
}

}  // namespace
}  // namespace harvo::company
