/*
 * Builds the first company document out of every store profile. start_company_mode returns at once
 * when company mode is already on; otherwise it passes each profile to take_profile. That step
 * backs up the database, exports its snapshot, and turns each staff row into a Person with a fresh
 * company id plus a SourceLink from the store's staff id to it. Then, for every month found in
 * shift_assignment or day_wish, take_month turns that month's assignments into duties and its
 * wishes into wishes of people, both resolved through those links. Company.nextId is the one
 * counter that numbers people and duties, and the finished document is saved into profile 1's
 * database.
 */
#include "company/storage/start.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "company/records.hpp"
#include "company/storage/decimal.hpp"
#include "company/storage/document_store.hpp"
#include "company/storage/snapshot.hpp"
#include "db/backups.hpp"
#include "db/conditions.hpp"
#include "db/profiles.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "error_text.hpp"

namespace harvo::company {
namespace {

// What a store keeps of one profile's data and what it reads while taking it over.
struct StoreReading {
  // Profile id, which is also the store id in the document.
  std::int64_t id = 0;
  model::SchedulingRules rules;
  std::vector<model::ShiftPattern> patterns;
};

Outcome<void> add_duty(Company& c, const StoreReading& store, const model::Assignment& a) {
  // Resolves the store's staff id to the company person through c.sources, so take_profile must
  // have linked that store's staff before any month is taken.
  auto person = linked_person(c.sources, store.id, a.staffId);
  if (!person) return refuse(kStartNoStaff);
  Duty d;
  d.personId = *person;
  d.storeId = store.id;
  d.date = a.date;
  d.patternId = a.patternId;
  // A "pattern" duty takes its times and label from the store's pattern; any other kind must carry
  // its own start and end.
  if (a.kind == "pattern") {
    auto pattern = std::find_if(store.patterns.begin(), store.patterns.end(), [&](const model::ShiftPattern& p) {
      // An assignment of kind "pattern" without a pattern id matches nothing and fails with
      // kStartNoPattern.
      return a.patternId && p.id == *a.patternId;
    });
    if (pattern == store.patterns.end()) return refuse(kStartNoPattern);
    d.label = pattern->name;
    d.fromMin = pattern->startMin;
    d.toMin = pattern->endMin;
    d.breakMin = pattern->breakMin;
  } else {
    if (!a.fromMin) return refuse(kStartNoFrom);
    if (!a.toMin) return refuse(kStartNoTo);
    d.label = "個別";
    d.fromMin = *a.fromMin;
    d.toMin = *a.toMin;
    // A missing break counts as no break.
    d.breakMin = a.breakMin.value_or(0);
  }
  const model::PatternRule* rule = nullptr;
  // A rule is looked up whenever the assignment carries a pattern id, whatever its kind.
  if (a.patternId) {
    for (const model::PatternRule& r : store.rules.patternRules) {
      if (r.patternId == *a.patternId) {
        rule = &r;
        break;
      }
    }
  }
  if (rule && rule->breakStartMin) {
    d.breakStartMin = *rule->breakStartMin;
  } else {
    // The middle of the working time, on a quarter hour, kept inside the duty.
    std::int64_t span = std::max<std::int64_t>(d.toMin - d.fromMin - d.breakMin, 0);
    // Example: 540 to 1080 with a 60-minute break gives span 480 and 540+15*16=780, within 1020,
    // so the break starts at 780; a duty of 540 to 560 with a 60-minute break gives span 0 and
    // starts its break at 540, never before the duty.
    d.breakStartMin = std::max(d.fromMin, std::min(d.toMin - d.breakMin, d.fromMin + 15 * (span / 30)));
  }
  // Without a rule the duty takes "none".
  d.restAfter = rule ? rule->restAfter : "none";
  d.early = false;
  d.locked = true;
  // Ids come from the shared counter, so duties and people never share one.
  d.id = c.nextId++;
  c.duties.push_back(std::move(d));
  return {};
}

Outcome<void> take_month(Company& c, db::Connection& conn, const StoreReading& store, std::int32_t year,
                   std::uint32_t month) {
  auto shifts = db::list_month_assignments(conn, year, month);
  if (!shifts) return std::unexpected(user_error_text(shifts.error()));
  for (const model::Assignment& a : *shifts) {
    // Rest days produce no duty.
    if (a.kind == "rest") continue;
    if (auto r = add_duty(c, store, a); !r) return r;
  }
  auto wishes = db::list_month_wishes(conn, year, month);
  if (!wishes) return std::unexpected(user_error_text(wishes.error()));
  // Each wish is taken by value so that its staff id can be rewritten to the person id without
  // touching the list it came from.
  for (model::DayWish w : *wishes) {
    auto person = linked_person(c.sources, store.id, w.staffId);
    if (!person) return refuse(kStartNoWishStaff);
    w.staffId = *person;
    c.wishes.push_back(std::move(w));
  }
  return {};
}

Outcome<void> take_profile(Company& c, db::Connection& conn, std::int64_t profile_id, const std::filesystem::path& data_dir) {
  // The copy is made before anything else is read, and its label holds neither "-before-restore"
  // nor "-before-update", so prune_auto_backups counts it among the plain copies.
  std::string label = db::backup_stamp(conn) + "-before-company";
  auto copied = db::make_auto_backup_file(conn, db::auto_backup_path(db::profile_dir(data_dir, profile_id), label));
  if (!copied) return std::unexpected(user_error_text(copied.error()));

  auto branch = export_store_snapshot(conn, profile_id);
  if (!branch) return std::unexpected(branch.error());

  StoreReading store{profile_id, {}, {}};
  auto rules = db::load_scheduling_rules(conn);
  if (!rules) return std::unexpected(user_error_text(rules.error()));
  store.rules = std::move(*rules);
  auto patterns = db::list_shift_patterns(conn);
  if (!patterns) return std::unexpected(user_error_text(patterns.error()));
  store.patterns = std::move(*patterns);
  auto staff = db::read_staff(conn, true);
  if (!staff) return std::unexpected(user_error_text(staff.error()));

  for (const model::Staff& row : *staff) {
    Person p;
    p.staff = row;
    // The person gets a company id; the old store id survives only in the SourceLink below.
    p.staff.id = c.nextId++;
    // Roles belong to the membership of this store, not to the person.
    p.staff.roleIds.clear();
    p.homeStoreId = profile_id;
    p.memberships.push_back(Membership{profile_id, row.roleIds});
    p.conditionsConfirmed = true;
    c.sources.push_back(SourceLink{profile_id, row.id, p.staff.id});
    c.people.push_back(std::move(p));
  }

  // substr(date,1,7) is the YYYY-MM part of each date, and UNION leaves each month once even when
  // both tables hold it.
  auto months = conn.query_list(
      "SELECT DISTINCT substr(date,1,7) FROM shift_assignment UNION SELECT DISTINCT substr(date,1,7) FROM day_wish",
      [](const db::Statement& st) { return st.text(0); });
  if (!months) return std::unexpected(user_error_text(months.error()));
  for (const std::string& text : *months) {
    // Split at the dash into year and month; a text without a dash or with a part that does not
    // parse is skipped.
    std::size_t dash = text.find('-');
    if (dash == std::string::npos) continue;
    auto year = parse_decimal<std::int32_t>(std::string_view(text).substr(0, dash));
    auto month = parse_decimal<std::uint32_t>(std::string_view(text).substr(dash + 1));
    if (!year || !month) continue;
    if (auto r = take_month(c, conn, store, *year, *month); !r) return r;
  }
  // The branch is added only once all of the profile's people, duties and wishes went in.
  c.stores.push_back(std::move(*branch));
  return {};
}

}  // namespace

Outcome<void> start_company_mode(db::Connection& profile1, const std::filesystem::path& data_dir) {
  auto on = company_mode_enabled(profile1);
  if (!on) return std::unexpected(on.error());
  if (*on) return {};

  auto profiles = db::read_store_profiles(data_dir);
  if (!profiles) return std::unexpected(user_error_text(profiles.error()));

  Company company;  // format 1: the first save builds the actual days from the stores' rows
  for (const db::StoreProfile& profile : profiles->stores) {
    // Profile 1 is read through the caller's connection rather than a second one.
    if (profile.id == 1) {
      if (auto r = take_profile(company, profile1, 1, data_dir); !r) return r;
      continue;
    }
    // Every other profile is opened for its own turn of the loop only.
    auto conn = db::open_store_profile(data_dir, profile.id);
    if (!conn) return std::unexpected(user_error_text(conn.error()));
    if (auto r = take_profile(company, conn->conn, profile.id, data_dir); !r) return r;
  }
  return save_company_state(profile1, company, 0, kCompanyStartLabel);
}

}  // namespace harvo::company
