/*
 * Checks the rules that check_company_duties and the indexed DutyChecker apply to one proposed
 * duty in a two-store company. A table builds a fresh fixture per case, applies its setup, and
 * expects either no refusal or the named refusal constant. The cases cover the duty alone, its
 * person and store, and then its relation to saved duties: overlap, travel, rest, pairs, month
 * totals, runs and late tasks. Further tests pin three points: a replaced duty is skipped only
 * when its id is passed, the first offending saved duty in list order decides the text, and the
 * indexed checker must be told after each append or removal of the last duty.
 */
#include "company/planner/duty_checks.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "company_fixture.hpp"

namespace harvo::company {
namespace {

using testing::CompanyFixture;

// Two stores of May 2026; persons 1 and 2 belong to both, person 3 only to store 2.
CompanyFixture base() {
  // Plans for both stores exist before repoint, so each plan is pointed at all three people.
  CompanyFixture f;
  f.store(1);
  f.store(2);
  f.person(1, 1, {1, 2});
  f.person(2, 1, {1, 2});
  f.person(3, 2, {2});
  f.repoint();
  return f;
}

Duty at(std::int64_t person, std::int64_t store, std::string date, std::int64_t from, std::int64_t to,
        std::int64_t brk = 0) {
  // Same as the fixture's duty: custom label, with the break starting at the duty start.
  return CompanyFixture::duty(person, store, std::move(date), from, to, brk);
}

// Copies d, applies the change and returns it, so a case can adjust one field inside the table.
Duty with(Duty d, const std::function<void(Duty&)>& change) {
  change(d);
  return d;
}

// Gives the person one store-1 duty from 540 to 780 on each date, to build runs of working days.
void add_days(CompanyFixture& f, std::int64_t person, std::vector<std::string> dates) {
  for (auto& d : dates) f.add(at(person, 1, d, 540, 780));
}

struct Case {
  const char* name;
  std::function<void(CompanyFixture&)> setup;
  Duty duty;
  std::string_view refusal;  // empty: the duty passes
};

TEST(DutyChecks, EachRuleRefusesWithItsOwnText) {
  // Cases without setup: a 60-minute break starting at 760 would end at 820, past 780. A break
  // start outside the duty is refused even with no break. An end of 2881 passes the end of the
  // next day. A break as long as the duty leaves no work. Closing day index 9 closes the 10th. A
  // duty ending at 1500 reaches the next day, so that day's must-rest wish refuses it, and an end
  // of 1260 is past an availableTo of 1200.
  auto none = [](CompanyFixture&) {};
  // Ending at 780 and starting at 780 do not overlap, but 781 does. A duty ending at 1500 the
  // night before runs to minute 60 of the next day. Twenty minutes between stores is too little by
  // default, yet a 15-minute entry given as 2 to 1 also serves 1 to 2. A next_day rest after a
  // duty ending at 1560 covers the whole 11th but not the 12th, while after_end reaches into the
  // 12th. A pair listed in either order with false bars only overlap, with true it bars the same
  // date, and a store-1 pair rule ignores store-2 duties.
  const std::vector<Case> cases = {
      // The duty alone.
      {"break starts past the end", none, with(at(1, 1, "2026-05-10", 540, 780, 60), [](Duty& d) { d.breakStartMin = 760; }), kDutyTimesWrong},
      {"no break but its start lies outside", none, with(at(1, 1, "2026-05-10", 540, 780), [](Duty& d) { d.breakStartMin = 800; }), kDutyTimesWrong},
      {"ends after the next day", none, at(1, 1, "2026-05-10", 1000, 2881), kDutyTimesWrong},
      {"break as long as the duty", none, at(1, 1, "2026-05-10", 540, 600, 60), kDutyTimesWrong},
      {"not a calendar date", none, at(1, 1, "2026-02-30", 540, 780), kDutyTimesWrong},
      {"unknown rest word", none, with(at(1, 1, "2026-05-10", 540, 780), [](Duty& d) { d.restAfter = "later"; }), kDutyTimesWrong},
      {"store without a plan", none, at(1, 9, "2026-05-10", 540, 780), kDutyStoreMissing},
      {"date of another month", none, at(1, 1, "2026-06-01", 540, 780), kDutyDateOutside},
      {"closed day", [](CompanyFixture& f) { f.plans[1].days[9].open = false; }, at(1, 1, "2026-05-10", 540, 780), kDutyStoreClosed},
      {"unknown person", none, at(99, 1, "2026-05-10", 540, 780), kDutyPersonMissing},
      {"conditions not confirmed", [](CompanyFixture& f) { f.company.people[0].conditionsConfirmed = false; f.repoint(); }, at(1, 1, "2026-05-10", 540, 780), kDutyConditionsUnconfirmed},
      {"not a member of the store", none, at(3, 1, "2026-05-10", 540, 780), kDutyNotMember},
      {"on leave", [](CompanyFixture& f) { f.company.people[0].staff.status = "leave"; f.repoint(); }, at(1, 1, "2026-05-10", 540, 780), kDutyNotActive},
      {"must-rest wish", [](CompanyFixture& f) { f.company.wishes.push_back({1, "2026-05-10", "must_rest", {}, {}}); f.repoint(); }, at(1, 1, "2026-05-10", 540, 780), kDutyUnavailable},
      {"must-rest wish of the next day reached after midnight", [](CompanyFixture& f) { f.company.wishes.push_back({1, "2026-05-11", "must_rest", {}, {}}); f.repoint(); }, at(1, 1, "2026-05-10", 1200, 1500), kDutyUnavailable},
      {"after the person's latest hour", [](CompanyFixture& f) { f.company.people[0].staff.availableTo = 1200; f.repoint(); }, at(1, 1, "2026-05-10", 1000, 1260), kDutyUnavailable},
      {"time wish narrower than the duty", [](CompanyFixture& f) { f.company.wishes.push_back({1, "2026-05-10", "time", 600, {}}); f.repoint(); }, at(1, 1, "2026-05-10", 540, 780), kDutyUnavailable},

      // Against the other duties.
      {"back to back in one store", [](CompanyFixture& f) { f.add(at(1, 1, "2026-05-10", 780, 1020)); }, at(1, 1, "2026-05-10", 540, 780), ""},
      {"one minute of overlap", [](CompanyFixture& f) { f.add(at(1, 1, "2026-05-10", 780, 1020)); }, at(1, 1, "2026-05-10", 540, 781), kDutyOverlap},
      {"overlap with the night before", [](CompanyFixture& f) { f.add(at(1, 1, "2026-05-09", 1200, 1500)); }, at(1, 1, "2026-05-10", 0, 120), kDutyOverlap},
      {"too little travel by default", [](CompanyFixture& f) { f.add(at(1, 1, "2026-05-10", 540, 780)); }, at(1, 2, "2026-05-10", 800, 1020), kDutyTravel},
      {"travel entry given the other way round", [](CompanyFixture& f) { f.add(at(1, 1, "2026-05-10", 540, 780)); f.company.travel.push_back({2, 1, 15}); }, at(1, 2, "2026-05-10", 800, 1020), ""},
      {"travel counted when the new duty comes first", [](CompanyFixture& f) { f.add(at(1, 1, "2026-05-10", 800, 1020)); }, at(1, 2, "2026-05-10", 540, 780), kDutyTravel},
      {"rest to the end of the next day", [](CompanyFixture& f) { f.add(with(at(1, 1, "2026-05-10", 1080, 1560), [](Duty& d) { d.restAfter = "next_day"; })); }, at(1, 1, "2026-05-11", 1200, 1320), kDutyRestAfter},
      {"next-day rest over at midnight", [](CompanyFixture& f) { f.add(with(at(1, 1, "2026-05-10", 1080, 1560), [](Duty& d) { d.restAfter = "next_day"; })); }, at(1, 1, "2026-05-12", 0, 300), ""},
      {"rest after the end reaches a day further", [](CompanyFixture& f) { f.add(with(at(1, 1, "2026-05-10", 1080, 1560), [](Duty& d) { d.restAfter = "after_end"; })); }, at(1, 1, "2026-05-12", 0, 300), kDutyRestAfter},
      {"pair apart may share a date without overlap", [](CompanyFixture& f) { f.plans[1].rules.pairs.push_back({1, 2, false}); f.add(at(2, 1, "2026-05-10", 540, 780)); }, at(1, 1, "2026-05-10", 800, 1000), ""},
      {"pair apart may not overlap", [](CompanyFixture& f) { f.plans[1].rules.pairs.push_back({2, 1, false}); f.add(at(2, 1, "2026-05-10", 540, 780)); }, at(1, 1, "2026-05-10", 700, 1000), kDutyPairApart},
      {"pair kept to different dates", [](CompanyFixture& f) { f.plans[1].rules.pairs.push_back({1, 2, true}); f.add(at(2, 1, "2026-05-10", 540, 780)); }, at(1, 1, "2026-05-10", 800, 1000), kDutyPairApart},
      {"pair in another store", [](CompanyFixture& f) { f.plans[1].rules.pairs.push_back({1, 2, true}); f.add(at(2, 2, "2026-05-10", 540, 780)); }, at(1, 1, "2026-05-10", 540, 780), ""},
      {"month total just reached", [](CompanyFixture& f) {
         // Fifteen odd days of 600 minutes plus 300 on the 31st make 9300. The new duty adds 360 -
         // 60 = 300, exactly the cap of 9600, and the duties in the months on either side are not
         // counted.
         f.company.people[0].maxMonthMinutes = 9600;
         for (int d = 1; d <= 31; d += 2) f.add(at(1, 2, "2026-05-" + std::string(d < 10 ? "0" : "") + std::to_string(d), 0, d == 31 ? 300 : 600));
         f.add(at(1, 2, "2026-04-30", 0, 600));
         f.add(at(1, 2, "2026-06-01", 0, 600));
       }, at(1, 1, "2026-05-10", 540, 900, 60), ""},
      {"month total passed by a minute", [](CompanyFixture& f) {
         // With a break of 59, the new duty adds 301 minutes, one over 9600.
         f.company.people[0].maxMonthMinutes = 9600;
         for (int d = 1; d <= 31; d += 2) f.add(at(1, 2, "2026-05-" + std::string(d < 10 ? "0" : "") + std::to_string(d), 0, d == 31 ? 300 : 600));
       }, at(1, 1, "2026-05-10", 540, 900, 59), kDutyMonthMinutes},
      {"no early duty allowed", [](CompanyFixture& f) { f.company.people[0].maxEarlyCount = 0; }, with(at(1, 1, "2026-05-10", 360, 600), [](Duty& d) { d.early = true; }), kDutyMonthEarly},
      {"late duty under an early cap of 0", [](CompanyFixture& f) { f.company.people[0].maxEarlyCount = 0; }, at(1, 1, "2026-05-10", 600, 900), ""},
      {"early cap already passed refuses any duty", [](CompanyFixture& f) {
         // One early duty already saved puts the count over a cap of 0, so even a duty that is not
         // early is refused.
         f.company.people[0].maxEarlyCount = 0;
         f.add(with(at(1, 1, "2026-05-02", 360, 600), [](Duty& d) { d.early = true; }));
       }, at(1, 1, "2026-05-10", 600, 900), kDutyMonthEarly},
      {"policy limit below the person's", [](CompanyFixture& f) {
         // With the policy on, its limit of 5 applies over the person's 6, so a sixth day in a row
         // is refused. In the next case, with the policy off, the same sixth day passes.
         f.company.people[0].staff.maxConsecutive = 6;
         f.company.planningPolicy.enabled = true;
         f.company.planningPolicy.maxConsecutive = 5;
         add_days(f, 1, {"2026-05-01", "2026-05-02", "2026-05-03", "2026-05-04", "2026-05-05"});
       }, at(1, 1, "2026-05-06", 540, 780), kDutyConsecutive},
      {"policy off leaves the person's limit", [](CompanyFixture& f) {
         f.company.people[0].staff.maxConsecutive = 6;
         f.company.planningPolicy.maxConsecutive = 5;
         add_days(f, 1, {"2026-05-01", "2026-05-02", "2026-05-03", "2026-05-04", "2026-05-05"});
       }, at(1, 1, "2026-05-06", 540, 780), ""},
      {"run joins both sides across the month start", [](CompanyFixture& f) {
         // The new first day of the month joins two saved days before it and two after into a run
         // of five, which the limit allows. Days of the previous month count toward the run.
         f.company.people[0].staff.maxConsecutive = 5;
         add_days(f, 1, {"2026-04-29", "2026-04-30", "2026-05-02", "2026-05-03"});
       }, at(1, 1, "2026-05-01", 540, 780), ""},
      {"run of six across the month start", [](CompanyFixture& f) {
         // One more saved day makes the run six.
         f.company.people[0].staff.maxConsecutive = 5;
         add_days(f, 1, {"2026-04-29", "2026-04-30", "2026-05-02", "2026-05-03", "2026-05-04"});
       }, at(1, 1, "2026-05-01", 540, 780), kDutyConsecutive},
      {"fifth working day of the block", [](CompanyFixture& f) {
         // With two rest days per block, five saved days, then a free day, then the new duty pass.
         // In the next case, five saved days directly followed by a sixth are refused with the
         // block text.
         f.company.planningPolicy.enabled = true;
         f.company.planningPolicy.restDaysPerBlock = 2;
         add_days(f, 1, {"2026-04-29", "2026-04-30", "2026-05-01", "2026-05-02", "2026-05-03"});
       }, at(1, 1, "2026-05-05", 540, 780), ""},
      {"sixth working day of the block", [](CompanyFixture& f) {
         f.company.planningPolicy.enabled = true;
         f.company.planningPolicy.restDaysPerBlock = 2;
         add_days(f, 1, {"2026-04-30", "2026-05-01", "2026-05-02", "2026-05-03", "2026-05-04"});
       }, at(1, 1, "2026-05-06", 540, 780), kDutyBlockRest},
      {"cleaning by someone who may not clean", [](CompanyFixture& f) {
         // Person 1 here may close but not clean, so cleaning on the late pattern 7 is refused.
         auto& p = f.company.planningPolicy;
         p.enabled = p.assignLateTasks = true;
         p.shiftClasses.push_back({1, 7, "late"});
         p.people.push_back({1, "unspecified", false, true, ""});
       }, with(at(1, 1, "2026-05-10", 900, 1320), [](Duty& d) { d.patternId = 7; d.lateTask = "cleaning"; }), kDutyLateTask},
      {"cleaning on an early pattern", [](CompanyFixture& f) {
         // Pattern 7 is classed both early and late; cleaning there is refused even for a person
         // who may clean.
         auto& p = f.company.planningPolicy;
         p.enabled = p.assignLateTasks = true;
         p.shiftClasses.push_back({1, 7, "early"});
         p.shiftClasses.push_back({1, 7, "late"});
         p.people.push_back({1, "unspecified", true, true, ""});
       }, with(at(1, 1, "2026-05-10", 900, 1320), [](Duty& d) { d.patternId = 7; d.lateTask = "cleaning"; }), kDutyLateTask},
      {"closing by a closer on a late pattern", [](CompanyFixture& f) {
         // Person 1 may close though not clean, and closing on the late pattern passes.
         auto& p = f.company.planningPolicy;
         p.enabled = p.assignLateTasks = true;
         p.shiftClasses.push_back({1, 7, "late"});
         p.people.push_back({1, "unspecified", false, true, ""});
       }, with(at(1, 1, "2026-05-10", 900, 1320), [](Duty& d) { d.patternId = 7; d.lateTask = "closing"; }), ""},
      {"task rule idle while tasks are not handed out", [](CompanyFixture& f) { f.company.planningPolicy.enabled = true; },
       with(at(1, 1, "2026-05-10", 900, 1320), [](Duty& d) { d.lateTask = "cleaning"; }), ""},
  };
  // Each case gets its own base fixture, so setups never carry over; no duty is named as replaced.
  for (const Case& c : cases) {
    CompanyFixture f = base();
    c.setup(f);
    auto got = check_company_duties(f.company, f.plans, c.duty, std::nullopt);
    // value_or turns no refusal into an empty text to compare with the expected one.
    EXPECT_EQ(got.value_or(""), c.refusal) << c.name;
  }
}

TEST(DutyChecks, ReplacedDutyIsLeftOutOnlyWhenNamed) {
  CompanyFixture f = base();
  Duty saved = f.add(at(1, 1, "2026-05-10", 540, 780));
  // Checked against itself, the saved duty passes only when its id is named as the one being
  // replaced; otherwise it overlaps its own copy.
  EXPECT_EQ(check_company_duties(f.company, f.plans, saved, saved.id), std::nullopt);
  EXPECT_EQ(check_company_duties(f.company, f.plans, saved, std::nullopt), std::string(kDutyOverlap));
}

TEST(DutyChecks, FirstOffendingDutyInDocumentOrderGivesTheText) {
  CompanyFixture f = base();
  f.plans[1].rules.pairs.push_back({1, 2, false});
  f.add(at(2, 1, "2026-05-10", 600, 700));  // the partner's overlapping duty comes first
  f.add(at(1, 1, "2026-05-10", 650, 800));  // then the person's own
  // Both saved duties overlap the proposed one. The partner's duty comes first in the list, so the
  // pair text wins over the overlap text.
  EXPECT_EQ(check_company_duties(f.company, f.plans, at(1, 1, "2026-05-10", 540, 780), std::nullopt),
            std::string(kDutyPairApart));
}

TEST(DutyChecks, IndexedCheckerFollowsAppendedAndRemovedDuties) {
  CompanyFixture f = base();
  // The checker indexes the duties when it is built, and it must be told of each change to the
  // list after the change is made.
  DutyChecker checker(f.company, f.plans);
  const Duty d = at(1, 1, "2026-05-10", 540, 780);
  EXPECT_EQ(checker.check(d, std::nullopt), std::nullopt);
  f.company.duties.push_back(at(1, 2, "2026-05-10", 790, 900));
  checker.duty_appended();
  // The new store-2 duty starts 10 minutes after 780, too soon for travel.
  EXPECT_EQ(checker.check(d, std::nullopt), kDutyTravel);
  f.company.duties.pop_back();
  // Removal is announced only for the last duty, which matches pop_back.
  checker.last_duty_removed();
  EXPECT_EQ(checker.check(d, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace harvo::company
