// The planners' inner loop on a 30-staff, 31-day month with time-of-day needs: how many staffing
// tables and placement checks a second the time-of-day planner can ask for. Each measure runs for
// about a third of a second and reports calls per second.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/conflicts.hpp"
#include "engine/measures.hpp"
#include "engine/staffing_table.hpp"
#include "model/calendar.hpp"
#include "model/plan_input.hpp"

// Counts every allocation of the bench program, to show which calls allocate.
namespace {
// Relaxed ordering is enough: the counter is only read as a total between rounds of calls, never
// used to order other memory.
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// Every global allocation goes through this replacement, including the library's, so the counts
// cover containers and strings too. A zero-byte request asks malloc for one byte, because
// malloc(0) may return null and that would throw here.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both deletes must free with std::free, since this operator new takes its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace harvo;
using model::Assignment;
using model::Placement;

// Builds the same July input on every run: 31 days indexed from 0, five patterns, three
// time-of-day needs on every weekday, one date with its own need, and the saved June and August
// rows around it.
model::PlanInput july() {
  model::PlanInput p;
  p.year = 2026;
  p.month = 7;
  for (std::uint32_t d = 1; d <= 31; ++d) {
    model::Date date{2026, 7, d};
    p.days.push_back({d - 1, model::format_date_text(date), model::weekday_of_date(date), true, "normal", ""});
  }
  // Times are minutes from midnight, so 420 to 900 is 07:00 to 15:00; pattern 4 ends at 1740,
  // which is 05:00 the next day.
  p.patterns = {{1, "早番", 420, 900, 45, 1},
                {2, "中番", 600, 1140, 60, 2},
                {3, "遅番", 900, 1380, 45, 3},
                {4, "夜勤", 1320, 1740, 0, 4},
                {5, "短時間", 660, 900, 0, 5}};
  p.rules.patternRules = {{2, 840, "none"}, {4, std::nullopt, "after_end"}};
  // The three windows run back to back from 06:00 to midnight and want 3, 6 and 4 people.
  std::vector<model::TimeNeed> day = {{360, 600, 3, {{1, 1}}},
                                      {600, 1080, 6, {{1, 1}, {2, 2}}},
                                      {1080, 1440, 4, {{2, 1}, {3, 1}}}};
  p.rules.weekdayNeeds.assign(7, day);
  p.rules.dateNeeds.push_back({"2026-07-18", std::nullopt, "祭り", {{360, 1440, 8, {{1, 2}, {2, 2}}}}});
  p.rules.pairs = {{3, 7, true}, {11, 12, false}, {20, 25, false}};
  // The fixed seed makes next_random give the same sequence each run, so availability and wish
  // days stay the same between runs.
  std::uint64_t rng = 7;
  for (std::int64_t s = 1; s <= 30; ++s) {
    model::PlanStaff ps;
    ps.staff.id = s;
    ps.staff.name = "staff";
    ps.staff.status = "active";
    ps.staff.availableWeekdays = 127;
    // The first role is one of 1 to 3. Every fourth person also gets the next role, e.g. s = 4
    // gets roles 2 and 3.
    ps.staff.roleIds = {1 + s % 3};
    if (s % 4 == 0) ps.staff.roleIds.push_back(1 + (s + 1) % 3);
    // Every fifth person gets hours by weekday: two overlapping ranges at index 1, none at index
    // 6, and the others as WeekOfRanges leaves them.
    if (s % 5 == 0) {
      ps.staff.weeklyHours = model::WeekOfRanges(7);
      (*ps.staff.weeklyHours)[1] = std::vector<model::TimeRange>{{360, 900}, {840, 1440}};
      (*ps.staff.weeklyHours)[6] = std::vector<model::TimeRange>{};
    }
    if (s % 6 == 0) ps.staff.availableFrom = 540;
    for (std::size_t d = 0; d < 31; ++d) {
      // Each day is kept available unless the draw is a multiple of 7, so about six days in seven.
      ps.availableDays.push_back(engine::next_random(rng) % 7 != 0);
      ps.fixedDays.push_back(false);
      ps.preferRestDays.push_back(false);
      ps.timeWishes.push_back(std::nullopt);
    }
    p.staff.push_back(std::move(ps));
    for (int w = 0; w < 3; ++w) {
      const char* kinds[] = {"must_rest", "prefer_rest", "time"};
      p.allWishes.push_back({s, p.days[engine::next_random(rng) % 31].date, kinds[w], 540, 1200});
    }
  }
  // The neighbouring months as saved: June and August, about half the staff each day.
  for (std::uint32_t d = 1; d <= 30; ++d) {
    for (std::int64_t s = 1; s <= 30; ++s) {
      // Only staff whose number plus the day is even work that June day. Because d + s is even, (d
      // + s) % 4 is 0 or 2, so only patterns 1 and 3 appear.
      if ((d + s) % 2 == 0) {
        Assignment a;
        a.staffId = s;
        a.date = model::format_date_text({2026, 6, d});
        a.kind = "pattern";
        a.patternId = 1 + static_cast<std::int64_t>((d + s) % 4);
        p.adjacentAssignments.push_back(a);
      }
    }
  }
  for (std::uint32_t d = 1; d <= 31; ++d) {
    // In August only odd-numbered staff work, 15 a day, all on pattern 1.
    for (std::int64_t s = 1; s <= 30; s += 2) {
      Assignment a;
      a.staffId = s;
      a.date = model::format_date_text({2026, 8, d});
      a.kind = "pattern";
      a.patternId = 1;
      p.adjacentAssignments.push_back(a);
    }
  }
  return p;
}

// Allocations per call over a round of calls made after a warm-up round.
template <class F>
double allocations_per_call(F&& call, std::uint64_t calls = 4096) {
  // The warm-up round gives reused buffers their capacity, so the counted round shows what a call
  // allocates once the caller is in steady use.
  for (std::uint64_t i = 0; i < calls; ++i) call(i);
  const std::uint64_t before = g_allocations.load();
  for (std::uint64_t i = 0; i < calls; ++i) call(i);
  return static_cast<double>(g_allocations.load() - before) / static_cast<double>(calls);
}

template <class F>
double calls_per_second(F&& call) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::uint64_t calls = 0;
  double elapsed = 0;
  do {
    // The clock is read only once every 256 calls, so its cost stays small beside the calls. The
    // running count gives each call a new index, so the calls cycle through the days or
    // candidates.
    for (int i = 0; i < 256; ++i) call(calls++);
    elapsed = std::chrono::duration<double>(clock::now() - start).count();
  } while (elapsed < 0.35);
  return static_cast<double>(calls) / elapsed;
}

}  // namespace

void run_planning_bench() {
  const model::PlanInput plan = july();
  const std::size_t days = plan.days.size();

  // A month of candidate placements, about 15 people a day, as a planner holds them.
  std::vector<Placement> month;
  for (std::uint32_t d = 0; d < days; ++d) {
    for (std::int64_t s = 1; s <= 30; ++s) {
      // Since 7d and d have the same parity, this keeps the pairs where d + s is even, which is 15
      // people a day. Their patterns run from 1 to 5 and their roles from 1 to 3.
      if ((d * 7 + static_cast<std::uint32_t>(s)) % 2 == 0) month.push_back({s, d, 1 + (d + s) % 5, 1 + s % 3});
    }
  }
  std::vector<Assignment> month_rows;
  // month_rows is filled in the same order as month, so index i names the same shift in both.
  for (const Placement& p : month) month_rows.push_back(engine::candidate_shift(plan, p));
  // Per day, the rows of the day before, the day and the day after, as the shortfall asks.
  std::vector<std::vector<Assignment>> nearby(days);
  std::vector<std::vector<Placement>> nearby_placed(days);
  // Each shift is copied to every day within one day of its own for the table, and within two days
  // for the checks. Day 10 therefore gets the rows of days 9 to 11, about 45.
  for (std::size_t i = 0; i < month.size(); ++i) {
    for (std::size_t d = 0; d < days; ++d) {
      const long gap = static_cast<long>(month[i].day) - static_cast<long>(d);
      if (gap >= -1 && gap <= 1) nearby[d].push_back(month_rows[i]);
      if (gap >= -2 && gap <= 2) nearby_placed[d].push_back(month[i]);
    }
  }

  engine::StaffingTable table(plan);
  engine::DayStaffing out;
  std::int64_t sink = 0;
  auto table_call = [&](std::uint64_t n) {
    const std::size_t d = n % days;
    table.build(nearby[d], d, out);
    sink += out.missing;
  };
  const double table_nearby = calls_per_second(table_call);
  const double table_allocs = allocations_per_call(table_call);
  const double table_month = calls_per_second([&](std::uint64_t n) {
    const std::size_t d = n % days;
    table.build(month_rows, d, out);
    sink += out.missing;
  });
  const double table_once = calls_per_second([&](std::uint64_t n) {
    const std::size_t d = n % days;
    sink += engine::build_staffing_table(plan, nearby[d], d).missing;
  });

  engine::ConflictChecker checker(plan);
  std::uint64_t rng = 99;
  std::vector<Placement> candidates;
  for (int i = 0; i < 4096; ++i) {
    // Candidates are random staff 1 to 30, days within the month and patterns 1 to 5, all with
    // role 1.
    candidates.push_back({static_cast<std::int64_t>(1 + engine::next_random(rng) % 30),
                          static_cast<std::uint32_t>(engine::next_random(rng) % days),
                          static_cast<std::int64_t>(1 + engine::next_random(rng) % 5), 1});
  }
  auto place_call = [&](std::uint64_t n) {
    const Placement& c = candidates[n % candidates.size()];
    sink += checker.can_place(c, nearby_placed[c.day]);
  };
  const double place_nearby = calls_per_second(place_call);
  const double place_allocs = allocations_per_call(place_call);
  const double place_month = calls_per_second([&](std::uint64_t n) {
    sink += checker.can_place(candidates[n % candidates.size()], month);
  });
  const double place_plain = calls_per_second([&](std::uint64_t n) {
    const Placement& c = candidates[n % candidates.size()];
    sink += engine::can_place_shift(plan, c, nearby_placed[c.day]);
  });

  std::printf("planning inner loop (30 staff, 31 days, time-of-day needs, %zu placements)\n", month.size());
  std::printf("  staffing table, reused, nearby rows (~%zu)    %12.0f calls/s  %.3f allocations/call\n",
              nearby[10].size(), table_nearby, table_allocs);
  std::printf("  staffing table, reused, whole month's rows    %12.0f calls/s\n", table_month);
  std::printf("  build_staffing_table, one-off, nearby rows    %12.0f calls/s\n", table_once);
  std::printf("  can_place (indexed), placements within 2 days %12.0f calls/s  %.3f allocations/call\n",
              place_nearby, place_allocs);
  std::printf("  can_place (indexed), whole month placed       %12.0f calls/s\n", place_month);
  std::printf("  can_place_shift (plain), within 2 days        %12.0f calls/s\n", place_plain);
  // The print only runs if sink happens to equal 42; it exists so sink is read.
  if (sink == 42) std::printf(" \n");
}
