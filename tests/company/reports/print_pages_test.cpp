#include "company/reports/print_pages.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "../storage/company_fixture.hpp"
#include "output/chart_render.hpp"
#include "text/text_pattern.hpp"

namespace harvo::company {
namespace {

// One drawn element of a page, read back from its SVG text.
struct Element {
  std::string tag;  // "text" or "rect"
  std::string x, y;
  std::string a, b;  // text: size and weight; rect: width and height
  std::string fill;  // rect only
  std::string body;  // text only
};

std::vector<Element> elements(const std::string& page) {
  static const harvo::testing::Pattern re(
      R"re(<text x="([^"]*)" y="([^"]*)" font-size="([^"]*)" font-weight="([^"]*)">([^<]*)</text>|<rect x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)" fill="([^"]*)" stroke="#a7adb5" stroke-width="0.6"/>)re");
  std::vector<Element> out;
  for (const auto& m : re.search_all(page)) {
    if (m.matched(1)) {
      out.push_back({"text", m[1], m[2], m[3], m[4], "", m[5]});
    } else {
      out.push_back({"rect", m[6], m[7], m[8], m[9], m[10], ""});
    }
  }
  return out;
}

std::vector<Element> texts_equal(const std::string& page, const std::string& body) {
  std::vector<Element> out;
  for (auto& e : elements(page)) {
    if (e.tag == "text" && e.body == body) out.push_back(e);
  }
  return out;
}

std::string subtitle(const std::string& page) { return elements(page).at(1).body; }
std::string title(const std::string& page) { return elements(page).at(0).body; }

Duty duty(std::int64_t id, std::int64_t person, std::int64_t store, const std::string& date, std::int64_t from,
          std::int64_t to, const std::string& label = "日勤", std::int64_t brk = 0) {
  Duty d;
  d.id = id;
  d.personId = person;
  d.storeId = store;
  d.date = date;
  d.label = label;
  d.fromMin = from;
  d.toMin = to;
  d.breakMin = brk;
  return d;
}

Person person(std::int64_t id, const std::string& name, std::int64_t home, std::vector<std::int64_t> stores,
              const std::string& status = "active") {
  Person p;
  p.staff.id = id;
  p.staff.name = name;
  p.staff.status = status;
  p.staff.availableWeekdays = 127;
  p.homeStoreId = home;
  for (auto s : stores) p.memberships.push_back({s, {3}});
  return p;
}

// Store 1 "本店" is closed on Sundays and needs people (the seeded needs); store 2 "駅前店" opens
// every day and needs nobody.
Company two_stores() {
  Company c;
  c.format = 2;
  auto a = testing::seeded_store("UPDATE store SET open_weekdays = 126");
  auto b = testing::seeded_store("DELETE FROM need_default");
  c.stores.push_back(testing::branch_of(a, 1));
  c.stores.push_back(testing::branch_of(b, 2));
  c.stores[0].name = "本店";
  c.stores[1].name = "駅前店";
  c.people = {person(1, "山田", 1, {1}), person(2, "佐藤", 2, {2}), person(3, "休職中", 1, {1}, "leave")};
  c.actualDays.emplace();
  c.nextId = 100;
  return c;
}

std::vector<std::string> print(const Company& c, std::string_view kind, std::vector<std::int64_t> stores,
                               std::optional<std::int64_t> person = std::nullopt, std::uint32_t month = 3,
                               std::int32_t year = 2026) {
  auto pages = company_print_pages(c, year, month, kind, stores, person);
  EXPECT_TRUE(pages.has_value()) << pages.error();
  return pages.value_or(std::vector<std::string>{});
}

TEST(CompanyPrint, RefusalsInTheirOrder) {
  Company c = two_stores();
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::string kind;
    std::vector<std::int64_t> stores;
    std::optional<std::int64_t> person;
    std::string message;
  };
  const std::string month = "その年月は開けません。「前の月」「次の月」で移動してください。";
  const Case cases[] = {
      {2026, 0, "x", {}, {}, month},
      {2026, 13, "store", {1}, {}, month},
      {1999, 3, "person", {}, 1, month},
      {2101, 3, "person", {}, 1, month},
      {INT32_MIN, 3, "person", {}, 1, month},
      {2026, 3, "Store", {1}, 1, "印刷する表の種類を選んでください"},
      {2026, 3, "store", {}, 1, "印刷する店舗を選んでください"},
      {2026, 3, "overview", {1, 9}, 1, "印刷する店舗を選んでください"},
      {2026, 3, "person", {}, {}, "印刷する職員を選んでください"},
      {2026, 3, "person", {1}, 99, "職員を選んでください"},
  };
  for (const auto& k : cases) {
    auto got = company_print_pages(c, k.year, k.month, k.kind, k.stores, k.person);
    ASSERT_FALSE(got.has_value()) << k.kind << k.month;
    EXPECT_EQ(got.error(), k.message) << k.kind << " " << k.month;
  }
  // A store that cannot be loaded fails with the loader's text.
  c.stores.push_back(Branch{7, "壊れた店", {}});
  auto broken = company_print_pages(c, 2026, 3, "store", {1}, {});
  ASSERT_FALSE(broken.has_value());
  EXPECT_FALSE(broken.error().empty());
}

TEST(CompanyPrint, StorePagesPerStoreOverviewSharesPages) {
  Company c = two_stores();
  auto store = print(c, "store", {1, 2});
  ASSERT_EQ(store.size(), 4u);
  EXPECT_EQ(title(store[0]), "2026年3月 シフト表（1〜15日）");
  EXPECT_EQ(subtitle(store[0]), "日付をそろえて表示 ／ 同日の掛け持ちは時刻順 ／ 所属店以外は「応援」");
  EXPECT_EQ(subtitle(store[1]), "シフト表（続き）");
  EXPECT_EQ(title(store[1]), "2026年3月 シフト表（1〜15日）");
  EXPECT_EQ(title(store[2]), "2026年3月 シフト表（16〜31日）");
  EXPECT_EQ(texts_equal(store[0], "本店").size(), 1u);
  EXPECT_EQ(texts_equal(store[1], "駅前店").size(), 1u);
  // Page numbers run on across the halves.
  for (std::size_t i = 0; i < store.size(); ++i) {
    EXPECT_EQ(texts_equal(store[i], std::to_string(i + 1) + "ページ").size(), 1u) << i;
  }

  auto overview = print(c, "overview", {1, 2});
  ASSERT_EQ(overview.size(), 2u);
  auto second = texts_equal(overview[0], "駅前店");
  ASSERT_EQ(second.size(), 1u);
  // Store 1's block: header 55, one row of 51 (山田), coverage 45; the name's baseline is 19 down.
  EXPECT_EQ(second[0].y, std::to_string(90 + 55 + 51 + 45 + 19));
  // A repeated id prints its block again.
  EXPECT_EQ(texts_equal(print(c, "overview", {1, 1})[0], "本店").size(), 2u);
}

TEST(CompanyPrint, StoreBlockRowsAndCells) {
  Company c = two_stores();
  c.duties = {
      duty(10, 1, 1, "2026-03-02", 540, 1080, "早番"),
      duty(11, 1, 1, "2026-03-03", 1380, 1560, "夜勤です"),    // 4 characters
      duty(12, 1, 1, "2026-03-04", 600, 700, "ランチ補助"),  // 5 characters, shown whole
      duty(13, 1, 1, "2026-03-05", 600, 700, "ディナー補助"),  // 6 characters, cut
      duty(14, 2, 1, "2026-03-02", 600, 900, "応援"),         // 佐藤 helps at store 1
      duty(15, 3, 2, "2026-03-09", 600, 900),                // on leave, works at store 2 only
      duty(16, 1, 1, "2026-04-02", 600, 900),                // next month
  };
  auto pages = print(c, "store", {1});
  ASSERT_EQ(pages.size(), 2u);
  const std::string& p = pages[0];
  // Day header cells: width 913 / 15, text 5 to the right; the 1st of March 2026 is a Sunday.
  auto first_day = texts_equal(p, "1日");
  ASSERT_EQ(first_day.size(), 1u);
  EXPECT_EQ(first_day[0].x, "185");
  EXPECT_EQ(first_day[0].y, "136");
  auto day2 = texts_equal(p, "2月");
  ASSERT_EQ(day2.size(), 1u);
  EXPECT_EQ(day2[0].x, "245.86666666666667");
  // People: 山田 (member with duties), 佐藤 (helps: tagged), not the member on leave.
  EXPECT_EQ(texts_equal(p, "山田").size(), 1u);
  auto sato = texts_equal(p, "佐藤");
  ASSERT_EQ(sato.size(), 1u);
  auto tag = texts_equal(p, "応援");
  ASSERT_EQ(tag.size(), 2u);  // the tag under the name and the duty's label
  EXPECT_EQ(tag[0].x, "38");
  EXPECT_EQ(tag[0].a, "11");
  EXPECT_EQ(texts_equal(p, "休職中").size(), 0u);
  // Cells: labels, times, cut labels; an empty cell shows a dash.
  EXPECT_EQ(texts_equal(p, "早番").size(), 1u);
  EXPECT_EQ(texts_equal(p, "9:00〜").size(), 1u);
  EXPECT_EQ(texts_equal(p, "18:00").size(), 1u);
  EXPECT_EQ(texts_equal(p, "23:00〜").size(), 1u);
  EXPECT_EQ(texts_equal(p, "翌2:00").size(), 1u);
  EXPECT_EQ(texts_equal(p, "ランチ補助").size(), 1u);
  EXPECT_EQ(texts_equal(p, "ディナー…").size(), 1u);
  EXPECT_EQ(texts_equal(p, "—").size(), 15u - 4 + 15u - 1);
  EXPECT_EQ(texts_equal(pages[1], "—").size(), 16u * 2);
  // Coverage: Sundays (1, 8, 15) closed, other days short.
  auto closed = texts_equal(p, "休業");
  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(closed[0].a, "11");
  EXPECT_EQ(texts_equal(p, "不足").size(), 12u);
  EXPECT_EQ(texts_equal(p, "不足")[0].b, "700");

  // Store 2 needs nobody: every open day is covered, drawn in normal weight.
  auto station = print(c, "store", {2});
  auto covered = texts_equal(station[0], "充足");
  ASSERT_EQ(covered.size(), 15u);
  EXPECT_EQ(covered[0].b, "400");
  EXPECT_EQ(texts_equal(station[0], "休職中").size(), 1u);  // anyone with a duty there is listed
}

TEST(CompanyPrint, ManyDutiesInOneCellMakeChunksAndLongBlocksBreakPages) {
  Company c = two_stores();
  for (int k = 0; k < 12; ++k) c.duties.push_back(duty(20 + k, 1, 1, "2026-03-02", 600 + k, 700, "d" + std::to_string(k)));
  auto pages = print(c, "store", {1});
  const std::string& p = pages[0];
  // Chunk 1 is 10 lines high (438), chunk 2 is tagged and holds the 11th and 12th duty.
  EXPECT_EQ(texts_equal(p, "d9").size(), 1u);
  auto more = texts_equal(p, "勤務の続き");
  auto second_half = pages.size() > 1 && more.empty() ? texts_equal(pages[1], "勤務の続き") : more;
  ASSERT_EQ(second_half.size(), 1u);
  // 145 + 438 = 583; the second chunk (94 high) still fits above 720.
  EXPECT_EQ(second_half[0].y, std::to_string(583 + 16 + 18));
  EXPECT_EQ(texts_equal(p, "d11").size(), 1u);
  // The second chunk has no dashes: 14 dashes in the first chunk only.
  EXPECT_EQ(texts_equal(p, "—").size(), 14u);

  // Twenty members: the block runs on to pages that repeat the store header.
  Company big = two_stores();
  for (int i = 0; i < 20; ++i) big.people.push_back(person(50 + i, "メンバー" + std::to_string(i), 1, {1}));
  auto many = print(big, "overview", {1});
  ASSERT_GT(many.size(), 2u);
  EXPECT_EQ(subtitle(many[1]), "同じ店舗のシフト表（続き）");
  auto header = texts_equal(many[1], "本店");
  ASSERT_EQ(header.size(), 1u);
  EXPECT_EQ(header[0].y, "109");
  for (const auto& page : many) {
    for (const auto& e : elements(page)) {
      if (e.tag == "rect" && e.fill == "white" && e.x == "30") {
        EXPECT_LE(std::stod(e.y) + std::stod(e.b), 720) << e.y;
      }
    }
  }
}

TEST(CompanyPrint, LongStoreNameAndLeapFebruary) {
  Company c = two_stores();
  std::string long_name;
  for (int i = 0; i < 71; ++i) long_name += "店";
  c.stores[0].name = long_name;
  auto pages = print(c, "store", {1}, {}, 2, 2028);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(texts_equal(pages[0], long_name).at(0).a, "11");
  EXPECT_EQ(title(pages[1]), "2028年2月 シフト表（16〜29日）");
  EXPECT_EQ(texts_equal(pages[1], "29火").size(), 1u);
  // 14 day columns of 913 / 14.
  bool found = false;
  for (const auto& e : elements(pages[1])) found = found || (e.tag == "rect" && e.a == "65.21428571428571");
  EXPECT_TRUE(found);
  EXPECT_EQ(title(print(c, "store", {1}, {}, 2, 2027)[1]), "2027年2月 シフト表（16〜28日）");
}

TEST(CompanyPrint, PersonPages) {
  Company c = two_stores();
  auto empty = print(c, "person", {}, 1);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(title(empty[0]), "山田 さんの勤務予定 ／ 2026年3月");
  EXPECT_EQ(subtitle(empty[0]), "全店舗合計 0時間0分 ／ 早出0回 ／ 1か月の集計");
  auto none = texts_equal(empty[0], "この期間の勤務は登録されていません");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].x, "38");
  EXPECT_EQ(none[0].y, "154");
  EXPECT_EQ(none[0].a, "15");
  EXPECT_EQ(texts_equal(empty[0], "実働").at(0).x, "958");

  c.duties = {
      duty(10, 1, 2, "2026-03-05", 1380, 1560, "長い勤務名をここに書いておく", 30),
      duty(11, 1, 1, "2026-03-05", 540, 600, "朝"),
      duty(12, 1, 9, "2026-03-01", 600, 660, "旧店"),
      duty(13, 2, 1, "2026-03-02", 600, 660),
  };
  c.duties[1].early = true;
  auto pages = print(c, "person", {1, 999}, 1);  // store ids are not looked at
  ASSERT_EQ(pages.size(), 1u);
  const std::string& p = pages[0];
  // 60 + 150 + 60 minutes of work, one early duty.
  EXPECT_EQ(subtitle(p), "全店舗合計 4時間30分 ／ 早出1回 ／ 1か月の集計");
  EXPECT_EQ(texts_equal(p, "未登録の店舗").size(), 1u);
  auto first = texts_equal(p, "1日（日）");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].y, "148");
  auto fifth = texts_equal(p, "5日（木）");
  ASSERT_EQ(fifth.size(), 2u);
  // Sorted by date, then start: 朝 (9:00) before the night duty on the 5th.
  EXPECT_LT(std::stod(texts_equal(p, "朝")[0].y), std::stod(texts_equal(p, "長い勤務名をここに書")[0].y));
  EXPECT_EQ(texts_equal(p, "いておく").size(), 1u);  // the label wraps at 10 characters
  EXPECT_EQ(texts_equal(p, "23:00〜翌2:00").size(), 1u);
  EXPECT_EQ(texts_equal(p, "30分").size(), 1u);
  EXPECT_EQ(texts_equal(p, "2時間30分").size(), 1u);

  // Forty duties break onto further pages that repeat the headings.
  Company busy = two_stores();
  for (int d = 1; d <= 31; ++d) {
    std::string date = "2026-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    busy.duties.push_back(duty(100 + d, 1, 1, date, 540, 600));
  }
  auto many = print(busy, "person", {}, 1);
  ASSERT_EQ(many.size(), 2u);  // 17 rows of 35 fit between 125 and 720
  EXPECT_EQ(texts_equal(many[1], "日付").size(), 1u);
  EXPECT_EQ(texts_equal(many[1], "18日（水）").at(0).y, "148");
  EXPECT_EQ(texts_equal(many[1], "2ページ").size(), 1u);
}


// A name longer than the page ends with "…" where it would leave the page, a title keeping what
// follows the name; of a name wrapped into lines, the lines below the page are left out, while the
// row keeps the height of all of them.
TEST(CompanyPrint, TextsPastThePageAreCut) {
  auto chars = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "あ";
    return s;
  };
  const std::string huge = chars(200000);
  Company c = two_stores();
  c.stores[0].name = huge;
  c.people[0].staff.name = huge;
  c.duties = {duty(10, 1, 1, "2026-03-02", 540, 600)};

  const auto store = print(c, "store", {1});
  const auto person = print(c, "person", {}, 1);
  // Pages of a few kilobytes, not of the names' 600 (nor left for the checks below to read whole).
  for (const auto& page : store) ASSERT_LT(page.size(), 60000u);
  for (const auto& page : person) ASSERT_LT(page.size(), 60000u);
  // 1123 - 38 units at 11.
  EXPECT_EQ(texts_equal(store[0], chars(97) + "…").at(0).a, "11");
  ASSERT_GE(store.size(), 2u);
  const auto rows = elements(store[1]);
  std::size_t name_lines = 0;
  for (const auto& e : rows) name_lines += e.tag == "text" && e.body == chars(10);
  EXPECT_GT(name_lines, 0u);
  EXPECT_LE(name_lines, 794u / 16 + 1);
  // The name cell is as high as its 20,000 lines.
  bool whole_height = false;
  for (const auto& e : rows) whole_height = whole_height || (e.tag == "rect" && e.x == "30" && e.b == "320010");
  EXPECT_TRUE(whole_height);

  // 1123 - 30 units at 9, of which " さんの勤務予定 ／ 2026年3月" takes 13.681 em.
  EXPECT_EQ(title(person[0]), chars(106) + "… さんの勤務予定 ／ 2026年3月");
  EXPECT_EQ(elements(person[0]).at(0).a, "9");
  // The store's name is wrapped in its column, 21 characters a line.
  std::size_t store_lines = 0;
  for (const auto& page : person) store_lines += texts_equal(page, chars(21)).size();
  EXPECT_GT(store_lines, 0u);
  EXPECT_LE(store_lines, 794u / 18 + 1);
}

// A text of 200,000 characters in any place the pages draw it costs about what the pages show: the
// pages and the joined PDF come promptly, and no page hands the renderer more than it can show.
TEST(CompanyPrint, LongTextsDrawPromptly) {
  std::string long_text;
  for (int i = 0; i < 200000; ++i) long_text += i % 7 == 3 ? "a" : "あ";
  struct Case {
    const char* what;
    std::function<void(Company&)> set;
  };
  const Case cases[] = {
      {"store name", [&](Company& c) { c.stores[0].name = long_text; }},
      {"person name", [&](Company& c) { c.people[0].staff.name = long_text; }},
      {"duty label", [&](Company& c) {
         for (Duty& d : c.duties) d.label = long_text;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Company c = two_stores();
    c.duties.push_back(duty(100, 1, 1, "2026-03-02", 540, 600));
    k.set(c);
    for (const char* kind : {"store", "overview", "person"}) {
      SCOPED_TRACE(kind);
      const auto start = std::chrono::steady_clock::now();
      auto pages = print(c, kind, {1}, 1);
      std::size_t bytes = 0;
      for (const auto& page : pages) bytes += page.size();
      // A page of these few rows is some ten kilobytes; the text alone is some 540 per copy.
      EXPECT_LT(bytes, pages.size() * 60000) << pages.size() << " pages";
      // The overview draws its blocks as the store pages do; its PDF would only repeat theirs.
      if (std::string_view(kind) == "overview") continue;
      auto pdf = output::render_shift_pdf(pages);
      ASSERT_TRUE(pdf) << pdf.error();
      // Up to six pages joined: far below what a layout of the whole text took (no PDF after five
      // minutes), and loose enough for the sanitizer build on a loaded machine with two cores.
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    }
  }
}

}  // namespace
}  // namespace harvo::company
