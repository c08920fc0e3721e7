/*
 * Tests the people operations on the small in-memory company: saving one person, registering up to
 * 300 names at once, merging two people, and setting wages behind each store's cost PIN. A new
 * person takes nextId and its list index as sort order and loses any wage sent. A changed person
 * keeps the stored wages. In both cases the person's staff row in the member stores is written,
 * together with a source link. Merging moves every reference from the removed person onto the kept
 * one. Wages reach every member store once each locked store's PIN matches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "company/ops/ops_fixture.hpp"
#include "company/ops/people_ops.hpp"
#include "db/cost_pin.hpp"

namespace harvo::company {
namespace {

using testing::run_op;
using testing::small_company;
using testing::store_staff;

const Person* person(const Company& c, std::int64_t id) {
  auto it = std::ranges::find(c.people, id, [](const Person& p) { return p.staff.id; });
  return it == c.people.end() ? nullptr : &*it;
}

// extra is spliced in just before the closing brace, so it must begin with a comma.
std::string staff_json(std::int64_t id, std::string_view name, std::string_view extra = "") {
  return std::string(R"({"id":)") + std::to_string(id) + R"(,"name":")" + std::string(name) +
         R"(","employment":"full_time","status":"active","availableWeekdays":62,"fixedWeekdays":0,"sortOrder":7,"roleIds":[])" +
         std::string(extra) + "}";
}

// rest replaces the home store and the memberships; the default makes store 1 the home store, with
// role 3 there.
std::string person_json(const std::string& staff, std::string_view rest = R"("homeStoreId":1,"memberships":[{"storeId":1,"roleIds":[3]}])") {
  return R"({"person":{"staff":)" + staff + "," + std::string(rest) + R"(,"maxMonthMinutes":null,"maxEarlyCount":null,"conditionsConfirmed":true}})";
}

TEST(SavePerson, NewPersonTakesTheNextIdAndNoWages) {
  Company c = small_company();
  ASSERT_TRUE(run_op(save_person_op, c, person_json(staff_json(0, " 高橋 ", R"(,"hourlyWage":1500)"))));
  ASSERT_EQ(c.people.size(), 3u);
  const Person& added = c.people[2];
  // The sent id 0 means new, so the person takes nextId 10. The sort order sent is 7 but becomes
  // 2, the new person's index in the list, and the sent wage is dropped.
  EXPECT_EQ(added.staff.id, 10);
  EXPECT_EQ(c.nextId, 11);
  EXPECT_EQ(added.staff.name, " 高橋 ");  // stored as sent
  EXPECT_EQ(added.staff.sortOrder, 2);
  EXPECT_EQ(added.staff.hourlyWage, std::nullopt);
  auto rows = store_staff(c, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, " 高橋 ");
  EXPECT_EQ(rows[0].roleIds, (std::vector<std::int64_t>{3}));
  // One row in store 1 carries the membership's role 3 and is linked as {store 1, that row, person
  // 10}.
  EXPECT_EQ(c.sources, (std::vector<SourceLink>{{1, rows[0].id, 10}}));
}

TEST(SavePerson, ChangeKeepsStoredWagesAndPosition) {
  Company c = small_company();
  c.people[0].staff.hourlyWage = 1200;
  ASSERT_TRUE(run_op(save_person_op, c, person_json(staff_json(1, "佐藤一郎", R"(,"hourlyWage":1500)"))));
  ASSERT_EQ(c.people.size(), 2u);
  EXPECT_EQ(c.people[0].staff.name, "佐藤一郎");
  // The 1500 sent is ignored in favour of the stored 1200, both in the person and in the store
  // row. The other staff fields and the memberships are taken as sent, and no id is used up.
  EXPECT_EQ(c.people[0].staff.hourlyWage, 1200);
  EXPECT_EQ(c.people[0].staff.sortOrder, 7);  // as sent
  EXPECT_EQ(c.people[0].staff.availableWeekdays, 62);
  EXPECT_EQ(c.people[0].memberships, (std::vector<Membership>{{1, {3}}}));
  EXPECT_EQ(c.nextId, 10);
  EXPECT_EQ(store_staff(c, 1)[0].hourlyWage, 1200);
}

TEST(SavePerson, Refusals) {
  struct Case {
    const char* what;
    std::string payload;
    std::string text;
  };
  // A staff object missing its status, or a wage with a fraction, fails as the whole person key.
  // Content checks, such as an empty name or a home store outside the memberships, give their own
  // messages.
  const Case cases[] = {
      {"unknown id", person_json(staff_json(7, "X")), "その職員が見つかりません"},
      {"staff without status",
       R"({"person":{"staff":{"id":0,"name":"X","employment":"part_time","availableWeekdays":1,"fixedWeekdays":0,"sortOrder":0,"roleIds":[]},"homeStoreId":1,"memberships":[{"storeId":1,"roleIds":[]}]}})",
       "入力内容を確認してください（person）"},
      {"wage written as a real number", person_json(staff_json(1, "X", R"(,"hourlyWage":5.0)")),
       "入力内容を確認してください（person）"},
      {"no person key", "{}", "入力内容を確認してください（person）"},
      {"person checks run", person_json(staff_json(0, "")), "職員名は1〜80文字で入力してください"},
      {"home store outside memberships",
       person_json(staff_json(0, "X"), R"("homeStoreId":2,"memberships":[{"storeId":1,"roleIds":[]}])"),
       "所属店舗を勤務可能な店舗に含めてください"},
  };
  for (const Case& k : cases) {
    Company c = small_company();
    auto r = run_op(save_person_op, c, k.payload);
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error(), k.text) << k.what;
  }
}

std::string names_json(int n, std::string_view rest) {
  std::string names;
  // Builds n distinct names ending in their index, 0 to n-1, and appends rest as further keys.
  for (int i = 0; i < n; ++i) names += (i ? ",\"" : "\"") + std::string("職員") + std::to_string(i) + "\"";
  return R"({"names":[)" + names + "]," + std::string(rest) + "}";
}

TEST(BulkPeople, WithoutTemplateEachGetsTheStoreAndUnconfirmedDefaults) {
  Company c = small_company();
  ASSERT_TRUE(run_op(bulk_people_op, c, R"({"names":["中村","中村"],"storeId":2,"templateId":null})"));
  ASSERT_EQ(c.people.size(), 4u);
  for (int i : {2, 3}) {
    const Person& p = c.people[i];
    EXPECT_EQ(p.staff.name, "中村");  // equal names are different people
    // nextId 10 gives ids 10 and 11, and the sort orders 2 and 3 are the list indices.
    EXPECT_EQ(p.staff.id, 8 + i);
    EXPECT_EQ(p.staff.sortOrder, i);
    EXPECT_EQ(p.memberships, (std::vector<Membership>{{2, {}}}));
    EXPECT_EQ(p.homeStoreId, 2);
    EXPECT_EQ(p.staff.availableWeekdays, 127);
    EXPECT_EQ(p.staff.employment, "part_time");
    EXPECT_EQ(p.staff.status, "active");
    EXPECT_FALSE(p.conditionsConfirmed);
  }
  EXPECT_EQ(store_staff(c, 2).size(), 2u);
  EXPECT_EQ(c.sources.size(), 2u);
}

TEST(BulkPeople, ThreeHundredCopiesOfATemplate) {
  Company c = small_company();
  Person& t = c.people[1];
  t.staff.hourlyWage = 1100;
  t.staff.startedOn = "2020-04-01";
  t.staff.desiredDays = 12;
  t.maxMonthMinutes = 9600;
  t.conditionsConfirmed = true;
  const std::vector<Membership> memberships = t.memberships;  // `t` dangles once the list grows
  // Template 2 supplies the memberships, home store, limits and confirmation, overriding storeId
  // 1. Its wage and start date are not copied.
  ASSERT_TRUE(run_op(bulk_people_op, c, names_json(300, R"("storeId":1,"templateId":2)")));
  ASSERT_EQ(c.people.size(), 302u);
  const Person& last = c.people.back();
  EXPECT_EQ(last.staff.name, "職員299");
  // 300 new ids counted from nextId 10 end at 309.
  EXPECT_EQ(last.staff.id, 309);
  EXPECT_EQ(last.memberships, memberships);
  EXPECT_EQ(last.homeStoreId, 2);
  EXPECT_EQ(last.maxMonthMinutes, 9600);
  EXPECT_EQ(last.staff.desiredDays, 12);
  EXPECT_TRUE(last.conditionsConfirmed);
  EXPECT_EQ(last.staff.hourlyWage, std::nullopt);
  EXPECT_EQ(last.staff.startedOn, std::nullopt);
  EXPECT_EQ(store_staff(c, 2).size(), 300u);
  EXPECT_EQ(store_staff(c, 1).size(), 300u);
  // Person 2 belongs to stores 1 and 2, so each copy gets a row in both: 300 rows per store and
  // 600 links.
  EXPECT_EQ(c.sources.size(), 600u);
}

TEST(BulkPeople, Refusals) {
  struct Case {
    const char* what;
    std::string payload;
    std::string text;
  };
  const Case cases[] = {
      {"301 names", names_json(301, R"("storeId":1,"templateId":null)"), "1回に登録できる名簿は1〜300人です"},
      {"no names", R"({"names":[],"storeId":1})", "1回に登録できる名簿は1〜300人です"},
      {"unknown template", names_json(2, R"("storeId":1,"templateId":7)"), "コピー元の職員が見つかりません"},
      {"store that is not a member", names_json(2, R"("storeId":9)"), "勤務先を選んでください"},
      {"an empty name among them", R"({"names":["a","\u3000"],"storeId":1})", "職員名は1〜80文字で入力してください"},
      {"storeId as text", R"({"names":["a"],"storeId":"1"})", "入力内容を確認してください（storeId）"},
      {"names missing", R"({"storeId":1})", "入力内容を確認してください（names）"},
  };
  for (const Case& k : cases) {
    Company c = small_company();
    auto r = run_op(bulk_people_op, c, k.payload);
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error(), k.text) << k.what;
  }
}

TEST(MergePeople, FoldsMembershipsLimitsAndEveryReference) {
  Company c = small_company();
  // Kept person 1 has no month limit and an early-count limit of 5. Removed person 3 has 9600 and
  // 8, and memberships overlapping on store 1.
  c.people[0].memberships = {{1, {3, 1}}};
  c.people[0].maxMonthMinutes = std::nullopt;
  c.people[0].maxEarlyCount = 5;
  c.people.push_back(testing::make_person(3, "佐藤(重複)", 1, {{1, {2, 3}}, {2, {4}}}));
  c.people[2].maxMonthMinutes = 9600;
  c.people[2].maxEarlyCount = 8;
  c.wishes = {{1, "2026-04-03", "must_rest", {}, {}}, {3, "2026-04-03", "prefer_rest", {}, {}}};
  c.sources = {{1, 1, 1}, {1, 2, 3}};
  Duty d;
  d.id = 4;
  d.personId = 3;
  d.storeId = 2;
  d.date = "2026-04-05";
  d.fromMin = 540;
  d.toMin = 600;
  d.breakStartMin = 540;
  c.duties = {d};
  c.planningPolicy.people = {{3, "senior", true, false, "A1"}, {3, "junior", false, false, ""}, {2, "middle", false, false, ""}};
  c.actualDays = std::vector<ActualDay>{{3, "2026-04-06", {{1, "", 600, 660, 0, 600}}, "遅刻"}};

  ASSERT_TRUE(run_op(merge_people_op, c, R"({"keepId":1,"removeId":3})"));
  EXPECT_EQ(person(c, 3), nullptr);
  const Person* kept = person(c, 1);
  ASSERT_TRUE(kept);
  // The memberships fold into {1, {1, 2, 3}}: the role lists are merged, sorted and deduplicated,
  // and store 2 is added from the removed person.
  EXPECT_EQ(kept->memberships, (std::vector<Membership>{{1, {1, 2, 3}}, {2, {4}}}));
  // A limit the kept person lacks is taken from the removed one, while a limit the kept person has
  // stays, so 5 wins over 8.
  EXPECT_EQ(kept->maxMonthMinutes, 9600);
  EXPECT_EQ(kept->maxEarlyCount, 5);
  EXPECT_EQ(kept->staff.name, "佐藤");
  EXPECT_EQ(kept->homeStoreId, 1);
  EXPECT_EQ(c.wishes.size(), 2u);  // both stay until a wish of that date replaces them
  EXPECT_EQ(c.wishes[1].staffId, 1);
  EXPECT_EQ(c.sources[1].personId, 1);
  EXPECT_EQ(c.duties[0].personId, 1);
  // Person 3's first profile passes to person 1 and its second is dropped, leaving one profile per
  // person.
  ASSERT_EQ(c.planningPolicy.people.size(), 2u);
  EXPECT_EQ(c.planningPolicy.people[0], (PersonProfile{1, "senior", true, false, "A1"}));
  EXPECT_EQ(c.planningPolicy.people[1].personId, 2);
  ASSERT_EQ(c.actualDays->size(), 1u);
  EXPECT_EQ((*c.actualDays)[0].personId, 1);
  EXPECT_EQ((*c.actualDays)[0].note, "遅刻");
}

TEST(MergePeople, KeptProfileWins) {
  Company c = small_company();
  c.planningPolicy.people = {{2, "junior", false, false, ""}, {1, "senior", false, false, ""}};
  ASSERT_TRUE(run_op(merge_people_op, c, R"({"keepId":1,"removeId":2})"));
  // When both people have profiles, the kept person's profile stays and the removed person's is
  // dropped.
  EXPECT_EQ(c.planningPolicy.people, (std::vector<PersonProfile>{{1, "senior", false, false, ""}}));
}

TEST(MergePeople, Refusals) {
  struct Case {
    std::string payload;
    std::string text;
  };
  const Case cases[] = {
      {R"({"keepId":1,"removeId":1})", "別々の登録を2つ選んでください"},
      {R"({"keepId":1,"removeId":7})", "まとめる職員が見つかりません"},
      {R"({"keepId":7,"removeId":1})", "残す職員が見つかりません"},
      {R"({"keepId":1})", "入力内容を確認してください（removeId）"},
  };
  for (const Case& k : cases) {
    Company c = small_company();
    auto r = run_op(merge_people_op, c, k.payload);
    ASSERT_FALSE(r) << k.payload;
    EXPECT_EQ(r.error(), k.text) << k.payload;
  }
}

// Store 2 "駅前" is cost-locked with the PIN 1234.
Company locked_company() {
  Company c = small_company();
  c.stores[1] = testing::seed_store(2, "駅前", [](db::Connection& conn) { ASSERT_TRUE(db::write_cost_lock(conn, true, "1234")); });
  return c;
}

TEST(Wages, SetsAllFourAndWritesThemIntoTheStores) {
  Company c = locked_company();
  c.people[1].staff.commuteFee = 300;
  // Store 1 is not locked and needs no PIN. Store 2's PIN is sent under its id, written as a JSON
  // key string.
  ASSERT_TRUE(run_op(wages_op, c,
                     R"({"pins":{"2":"1234"},"personId":2,"hourlyWage":100000000,"monthlyWage":null,"allowance":0})"));
  const model::Staff& s = c.people[1].staff;
  // 100000000 is accepted here; the refusals show 100000001 refused.
  EXPECT_EQ(s.hourlyWage, 100000000);
  EXPECT_EQ(s.monthlyWage, std::nullopt);
  EXPECT_EQ(s.commuteFee, std::nullopt);  // a key left out clears its field
  EXPECT_EQ(s.allowance, 0);
  // Person 2 belongs to both stores, and each store ends with one staff row carrying the wage,
  // although neither had a row before.
  for (std::int64_t store : {1, 2}) {
    auto rows = store_staff(c, store);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].hourlyWage, 100000000);
  }
}

TEST(Wages, Refusals) {
  struct Case {
    std::string payload;
    std::string text;
  };
  // A PIN that is missing or sent as a number is refused with the locked store's name. Amounts
  // must lie between 0 and 100000000, and a monthlyWage given as text fails by key.
  const Case cases[] = {
      {R"({"personId":2,"hourlyWage":1000})", "駅前の暗証番号を確認してください"},
      {R"({"pins":{"2":1234},"personId":2,"hourlyWage":1000})", "駅前の暗証番号を確認してください"},
      {R"({"pins":{"2":"1234"},"personId":7,"hourlyWage":1000})", "職員を選んでください"},
      {R"({"pins":{"2":"1234"},"personId":2,"hourlyWage":100000001})", "金額は0〜1億円の整数で入力してください"},
      {R"({"pins":{"2":"1234"},"personId":2,"allowance":-1})", "金額は0〜1億円の整数で入力してください"},
      {R"({"pins":{"2":"1234"},"personId":2,"monthlyWage":"200000"})", "入力内容を確認してください（monthlyWage）"},
      {R"({"pins":{"2":"1234"}})", "入力内容を確認してください（personId）"},
  };
  for (const Case& k : cases) {
    Company c = locked_company();
    auto r = run_op(wages_op, c, k.payload);
    ASSERT_FALSE(r) << k.payload;
    EXPECT_EQ(r.error(), k.text) << k.payload;
  }
}

}  // namespace
}  // namespace harvo::company
