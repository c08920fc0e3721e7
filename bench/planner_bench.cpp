// The planners on fixed months of 5, 10, 20 and 30 staff, with needs as shift-pattern cells and as
// time ranges, wishes, fixed days, pairs kept apart, a rest-after rule and a coverage group. Each
// month is built in a real store database and planned exactly as make_shift plans it (its budget,
// stall limit and seed). Reported per month: placed shifts against the need, the missing staffing
// left (summed day by day as the staffing table counts it) against a lower bound, the planner's
// cost, search steps and attempts, and when the best plan was reached.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_store.hpp"
#include "db/conditions.hpp"
#include "db/connection.hpp"
#include "db/coverage.hpp"
#include "db/migrations.hpp"
#include "db/plan_input.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "engine/conflicts.hpp"
#include "engine/heuristic.hpp"
#include "engine/measures.hpp"
#include "engine/staffing_table.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;

constexpr std::int32_t kYear = 2026;
constexpr std::uint32_t kMonth = 5;  // 31 days, starts on a Friday

struct Rng {
  std::uint64_t state;
  std::uint64_t operator()(std::uint64_t n) { return engine::next_random(state) % n; }
};

// Formats day `day` of May 2026 as date text. Callers pass 1–31.
std::string may(std::uint32_t day) { return model::format_date_text({kYear, kMonth, day}); }

// Reports a failed set-up step and carries on, so the month is still planned with whatever was
// saved.
void check(bool ok, const char* what) {
  if (!ok) std::printf("  (bench set-up failed: %s)\n", what);
}

// Builds the store; roles 1 hall, 2 kitchen (seeded), 3 lead (the seeded 店長).
void build_store(db::Connection& conn, int staff, bool timed) {
  // The seed depends on the staff count and on the kind of need, so each of the eight months is
  // the same on every run. For example, 10 staff with time needs gives 79191.
  Rng rng{static_cast<std::uint64_t>(staff) * 7919 + (timed ? 1 : 0)};
  // Clears the default needs and patterns so that only the four patterns below exist. The night
  // pattern's 1320–1740 runs past midnight, to 05:00 the next day.
  check(conn.exec("DELETE FROM need_default").has_value(), "needs");
  check(conn.exec("DELETE FROM shift_pattern").has_value(), "patterns");
  const model::Id early = *db::save_shift_pattern(conn, {std::nullopt, "早番", 540, 1020, 45});
  const model::Id late = *db::save_shift_pattern(conn, {std::nullopt, "遅番", 840, 1320, 45});
  const model::Id full = *db::save_shift_pattern(conn, {std::nullopt, "通し", 540, 1200, 60});
  const model::Id night = *db::save_shift_pattern(conn, {std::nullopt, "夜勤", 1320, 1740, 60});
  // These role ids are fixed constants, not looked up in the store.
  const model::Id hall = 3, kitchen = 4, lead = 1;

  std::vector<model::Id> ids;
  for (int k = 0; k < staff; ++k) {
    model::StaffInput in;
    in.name = "スタッフ" + std::to_string(k);
    in.employment = "part";
    in.status = "active";
    // Staff with k % 7 == 3 get bits 1–5 (0x3E), those with k % 7 == 5 get bits 0, 1, 5 and 6
    // (0x63), and everyone else gets all seven bits.
    in.availableWeekdays = k % 7 == 3 ? 0x3E : k % 7 == 5 ? 0x63 : 0x7F;  // weekdays only / long weekends
    // Staff with k % 6 == 1 get one fixed weekday bit, 1 << (1 + k % 5). For example, k = 1 gives
    // 4 and k = 7 gives 8.
    in.fixedWeekdays = k % 6 == 1 ? 1 << (1 + k % 5) : 0;
    // Desired days fall in 10–21. Desired hours, for every fourth person, fall in 100–159.
    in.desiredDays = 10 + static_cast<std::int64_t>(rng(12));
    if (k % 4 == 2) in.desiredHours = 100 + static_cast<std::int64_t>(rng(60));
    if (k % 5 == 4) in.maxConsecutive = 4;
    if (k % 8 == 6) {
      in.availableFrom = 600;
      in.availableTo = 1320;
    }
    // The last person starts on May 10, so only days from then on can be theirs.
    if (k == staff - 1) in.startedOn = may(10);
    // The tests apply in order: k % 5 == 0 gives lead and hall (k = 15 included), then k % 3 == 0
    // gives hall and kitchen, then even k gives hall alone, and odd k gives kitchen alone.
    in.roleIds = k % 5 == 0 ? std::vector<model::Id>{lead, hall} : k % 3 == 0 ? std::vector<model::Id>{hall, kitchen}
                 : k % 2 == 0                                  ? std::vector<model::Id>{hall}
                                                               : std::vector<model::Id>{kitchen};
    ids.push_back(*db::upsert_staff(conn, in, false));
  }
  for (std::size_t k = 0; k < ids.size(); ++k) {
    for (int i = 0; i < 3; ++i) {
      check(db::upsert_day_wish(conn, {ids[k], may(1 + static_cast<std::uint32_t>(rng(31))), "must_rest", {}, {}}).has_value(),
            "wish");
    }
    check(db::upsert_day_wish(conn, {ids[k], may(1 + static_cast<std::uint32_t>(rng(31))), "prefer_rest", {}, {}}).has_value(),
          "wish");
    if (k % 3 == 0) {
      check(db::upsert_day_wish(conn, {ids[k], may(1 + static_cast<std::uint32_t>(rng(31))), "time", 600, 1080}).has_value(),
            "wish");
    }
    // Last April's final days, so runs carry over the border.
    if (k % 4 == 0) {
      // April 28–30 on the early pattern, for every fourth person.
      for (std::uint32_t d : {28u, 29u, 30u}) {
        model::Assignment a;
        a.staffId = ids[k];
        a.date = model::format_date_text({kYear, 4, d});
        a.kind = "pattern";
        a.patternId = early;
        check(db::set_month_assignment(conn, a).has_value(), "april");
      }
    }
  }
  check(db::upsert_calendar_day(conn, may(20), "closed", "棚卸").has_value(), "calendar");
  // May 2026 starts on a Friday, so the busy days 2, 9, 16, 23 and 30 are its Saturdays.
  for (std::uint32_t d : {2u, 9u, 16u, 23u, 30u}) check(db::upsert_calendar_day(conn, may(d), "busy", "").has_value(), "calendar");
  check(db::upsert_calendar_day(conn, may(13), "quiet", "").has_value(), "calendar");

  model::SchedulingRules rules;
  // These rules index ids[1] to ids[4], so they need at least five staff, the smallest month run
  // here.
  rules.pairs.push_back({ids[1], ids[2], true});
  rules.pairs.push_back({ids[3], ids[4], false});
  rules.patternRules.push_back({night, std::nullopt, "next_day"});
  // About a third of the staff at work on a day.
  const std::int64_t per = std::max(1, staff / 6);
  if (timed) {
    // With 30 staff (per = 5), the day asks for 6 in 540–840 (hall 3, kitchen 2), 6 in 840–1200
    // (hall 2, kitchen 2) and 4 in 1200–1320. Seats beyond the role counts take anyone.
    std::vector<model::TimeNeed> day = {
        {540, 840, per + 1, {{hall, per / 2 + 1}, {kitchen, per / 2}}},
        {840, 1200, per + 1, {{hall, per / 2}, {kitchen, per / 2}}},
        {1200, 1320, std::max<std::int64_t>(1, per - 1), {}},
    };
    if (staff >= 20) day.push_back({1320, 1440, 1, {}});  // the night shift covers it
    rules.weekdayNeeds.assign(7, day);
    std::vector<model::TimeNeed> weekend = day;
    for (model::TimeNeed& n : weekend) ++n.total;
    // Weekday indices 0 and 6 get one more person in every time range.
    rules.weekdayNeeds[0] = weekend;
    rules.weekdayNeeds[6] = weekend;
  } else {
    // `extra` moves only the hall counts: +1 on busy days, −1 on quiet days. Counts that drop to
    // zero or below are removed. For example, with per = 1 the quiet hall cells become 0 and −1
    // and are dropped.
    auto cells = [&](std::int64_t extra) {
      std::vector<model::NeedCell> c = {{hall, early, per / 2 + 1 + extra}, {hall, late, per / 2 + extra},
                                        {kitchen, early, per / 2 + 1}, {kitchen, late, std::max<std::int64_t>(1, per / 2)}};
      if (staff >= 10) c.push_back({lead, full, 1});
      if (staff >= 20) c.push_back({hall, night, 1});
      std::erase_if(c, [](const model::NeedCell& x) { return x.count <= 0; });
      return c;
    };
    check(db::replace_need_default(conn, "normal", cells(0)).has_value(), "needs");
    check(db::replace_need_default(conn, "busy", cells(1)).has_value(), "needs");
    check(db::replace_need_default(conn, "quiet", cells(-1)).has_value(), "needs");
  }
  check(db::save_scheduling_rules_body(conn, rules).has_value(), "rules");
  if (staff >= 10) {
    check(db::upsert_coverage_group(conn, {1, "店長・責任者", {lead}, 1, 1, 0}).has_value(), "coverage");
  }
}

// Maximum matching of people to seats (augmenting paths).
struct Matcher {
  std::vector<int> owner;
  std::vector<char> seen;
  // Takes the first untried seat that is free, or whose holder can move to another seat through a
  // recursive search. Recursion depth can reach the number of seats.
  bool place(int person, const std::vector<std::vector<int>>& seats_of) {
    for (int seat : seats_of[static_cast<std::size_t>(person)]) {
      if (seen[static_cast<std::size_t>(seat)]) continue;
      seen[static_cast<std::size_t>(seat)] = 1;
      const int o = owner[static_cast<std::size_t>(seat)];
      if (o < 0 || place(o, seats_of)) {
        owner[static_cast<std::size_t>(seat)] = person;
        return true;
      }
    }
    return false;
  }
};

// `fits[s]` lists the people who can take seat s. The lists are turned around per person, and each
// person is then matched once, holding at most one seat. Returns the seats left empty; with no
// seats it returns 0.
std::int64_t unmatched(const std::vector<std::vector<int>>& fits, int people) {
  std::vector<std::vector<int>> seats_of(static_cast<std::size_t>(people));
  for (std::size_t s = 0; s < fits.size(); ++s) {
    for (int p : fits[s]) seats_of[static_cast<std::size_t>(p)].push_back(static_cast<int>(s));
  }
  Matcher m{std::vector<int>(fits.size(), -1), {}};
  std::int64_t matched = 0;
  for (int p = 0; p < people; ++p) {
    m.seen.assign(fits.size(), 0);
    if (m.place(p, seats_of)) ++matched;
  }
  return static_cast<std::int64_t>(fits.size()) - matched;
}

bool holds(const model::PlanStaff& ps, model::Id role) {
  return std::find(ps.staff.roleIds.begin(), ps.staff.roleIds.end(), role) != ps.staff.roleIds.end();
}

// Missing staffing no plan can avoid, day by day, ignoring every rule between days: on a pattern
// day the slots nobody can take in a best matching; on a time day, at the worst minute of any
// need, its seats left free when everyone who could be there at that minute is.
std::int64_t lower_bound(const model::PlanInput& plan) {
  std::int64_t total = 0;
  const int people = static_cast<int>(plan.staff.size());
  for (const model::PlanDay& day : plan.days) {
    // Closed days need no one.
    if (!day.open) continue;
    const std::vector<model::TimeNeed>* needs = nullptr;
    // Needs set for a date take the place of the weekday's needs. If a date appears more than
    // once, the last entry wins.
    for (const model::DateNeeds& dn : plan.rules.dateNeeds) {
      if (dn.date == day.date) needs = &dn.needs;
    }
    if (!needs && day.weekday < plan.rules.weekdayNeeds.size() && plan.rules.weekdayNeeds[day.weekday]) {
      needs = &*plan.rules.weekdayNeeds[day.weekday];
    }
    if (!needs) {
      // A need of count n becomes n seats that share the same candidate list, so one person can
      // fill only one of them.
      std::vector<std::vector<int>> fits;
      for (const model::PlanNeed& n : plan.needs) {
        if (n.day != day.index) continue;
        const model::ShiftPattern* pattern = nullptr;
        for (const model::ShiftPattern& p : plan.patterns) {
          if (p.id == n.patternId) pattern = &p;
        }
        const engine::Slot slot{n.day, n.roleId, n.patternId};
        std::vector<int> who;
        for (int k = 0; k < people; ++k) {
          if (engine::is_slot_candidate(plan, slot, pattern, static_cast<std::size_t>(k))) who.push_back(k);
        }
        for (std::int64_t i = 0; i < n.count; ++i) fits.push_back(who);
      }
      total += unmatched(fits, people);
      continue;
    }
    std::int64_t worst = 0;
    for (const model::TimeNeed& n : *needs) {
      // Minutes are sampled every 15 from start to end. At minute t, anyone who has some pattern
      // covering t and placeable on that day against an empty plan counts as present.
      for (std::int64_t t = n.startMin; t < n.endMin; t += 15) {
        std::vector<bool> could(static_cast<std::size_t>(people), false);
        for (int k = 0; k < people; ++k) {
          for (const model::ShiftPattern& p : plan.patterns) {
            if (p.startMin <= t && t < p.endMin &&
                engine::can_place_shift(plan, {plan.staff[static_cast<std::size_t>(k)].staff.id, day.index, p.id, 0}, {})) {
              could[static_cast<std::size_t>(k)] = true;
            }
          }
        }
        std::vector<std::vector<int>> fits;
        std::int64_t role_seats = 0;
        // Role seats come first, and the rest of `total` is open to anyone present. For example,
        // total 6 with hall 3 and kitchen 2 gives 5 role seats and 1 open seat.
        for (const model::RoleNeed& r : n.roles) {
          for (std::int64_t i = 0; i < r.count; ++i, ++role_seats) {
            std::vector<int> who;
            for (int k = 0; k < people; ++k) {
              if (could[static_cast<std::size_t>(k)] && holds(plan.staff[static_cast<std::size_t>(k)], r.roleId)) {
                who.push_back(k);
              }
            }
            fits.push_back(who);
          }
        }
        for (std::int64_t i = role_seats; i < n.total; ++i) {
          std::vector<int> who;
          for (int k = 0; k < people; ++k) {
            if (could[static_cast<std::size_t>(k)]) who.push_back(k);
          }
          fits.push_back(who);
        }
        // The day adds only its single worst minute, not a sum over minutes, because one person
        // may cover several minutes.
        worst = std::max(worst, unmatched(fits, people));
      }
    }
    total += worst;
  }
  return total;
}

}  // namespace

// Plans four staff sizes, first with pattern-cell needs and then with time needs, each in a fresh
// store. Every printed figure comes from that single run.
void run_planner_bench() {
  std::printf("\nplanners on fixed months (May 2026; budget and stall limit as make_shift sets them)\n");
  std::printf("%-6s %-8s %8s %8s %6s %12s %10s %8s %8s %8s %8s\n", "staff", "needs", "filled", "total", "left",
              "cost", "iter", "attempts", "best_ms", "ms", "budget");
  for (bool timed : {false, true}) {
    for (int staff : {5, 10, 20, 30}) {
      harvo::bench::BenchStore store;
      db::Connection* conn = &store.conn;
      // Skips this size when the store's connection did not open.
      if (!*conn) continue;
      build_store(*conn, staff, timed);
      auto plan = db::load_plan_input(*conn, kYear, kMonth);
      if (!plan) {
        std::printf("  plan input failed: %s\n", plan.error().message.c_str());
        continue;
      }
      const engine::EngineBudget budget = engine::engine_budget(*plan);
      const engine::PlanResult r = engine::run_heuristic(*plan, {}, budget.budgetMs, budget.stallLimit, 20260901);
      std::vector<model::Assignment> rows;
      // Placements become assignment rows so the staffing table can count what each day still
      // lacks, as shown in the `left` column.
      for (const engine::Placement& p : r.rows) rows.push_back(engine::candidate_shift(*plan, p));
      std::int64_t left = 0;
      for (const engine::DayStaffing& d : engine::collect_day_staffing(*plan, rows, 0, plan->days.size())) left += d.missing;
      std::printf("%-6d %-8s %8zu %8lld %6lld %12lld %10llu %8llu %8llu %8llu %8llu   lower bound of left: %lld\n", staff,
                  timed ? "time" : "pattern", r.rows.size(), static_cast<long long>(engine::total_need(*plan)),
                  static_cast<long long>(left), static_cast<long long>(r.cost),
                  static_cast<unsigned long long>(r.iterations), static_cast<unsigned long long>(r.attempts),
                  static_cast<unsigned long long>(r.best_ms), static_cast<unsigned long long>(r.elapsed_ms),
                  static_cast<unsigned long long>(budget.budgetMs), static_cast<long long>(lower_bound(*plan)));
    }
  }
}
