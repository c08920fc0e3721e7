/*
 * Reads and writes staff members, roles and the staff_role links between them, and counts where a
 * role is used. read_staff loads the staff rows, parses each row's weekly_hours JSON text, then
 * attaches role ids from a single query over staff_role. The writes that touch several statements
 * (upsert_staff, insert_role, remove_sample_staff) run in one transaction that is committed only
 * after every step has succeeded, while the single-statement role edits hand back execute's
 * changed-row count for the caller to judge. count_role_usage and remove_sample_staff also read
 * the scheduling rules, where roles and staff are named inside the rules body rather than in
 * tables.
 */
#include "db/staff.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "db/scheduling.hpp"
#include "json/parse.hpp"
#include "json/record_write.hpp"

namespace harvo::db {

Result<std::vector<model::Role>> read_roles(Connection& conn) {
  // Active roles come first (active DESC puts 1 before 0), then by sort_order, with id breaking
  // ties.
  return conn.query_list("SELECT id, name, sort_order, active FROM role ORDER BY active DESC, sort_order, id",
                         [](const Statement& st) {
                           return model::Role{st.get<std::int64_t>(0), st.get<std::string>(1),
                                              st.get<std::int64_t>(2), st.get<bool>(3)};
                         });
}

namespace {

constexpr std::string_view kStaffColumns =
    "SELECT id, name, employment, status, started_on, birthday, available_weekdays, available_from, available_to, "
    "fixed_weekdays, desired_days, desired_hours, max_consecutive, hourly_wage, monthly_wage, commute_fee, "
    "allowance, sort_order, weekly_hours FROM staff";

}  // namespace

Result<std::vector<model::Staff>> read_staff(Connection& conn, bool include_retired, const json::Bound* bound) {
  // kStaffColumns holds the whole SELECT through "FROM staff", so only the filter and order are
  // appended; its column positions must match the get indexes below.
  std::string sql(kStaffColumns);
  sql += include_retired ? " ORDER BY sort_order, id" : " WHERE status <> 'retired' ORDER BY sort_order, id";
  // Only the first bad weekly_hours text is kept; the row callback still returns every row, and
  // the whole read fails after the query if any text was bad.
  std::optional<std::string> bad_hours;
  auto rows = conn.query_list(sql, [&](const Statement& st) {
    using OptInt = std::optional<std::int64_t>;
    model::Staff s;
    s.id = st.get<std::int64_t>(0);
    s.name = st.get<std::string>(1);
    s.employment = st.get<std::string>(2);
    s.status = st.get<std::string>(3);
    s.startedOn = st.get<std::optional<std::string>>(4);
    s.birthday = st.get<std::optional<std::string>>(5);
    s.availableWeekdays = st.get<std::int64_t>(6);
    s.availableFrom = st.get<OptInt>(7);
    s.availableTo = st.get<OptInt>(8);
    s.fixedWeekdays = st.get<std::int64_t>(9);
    s.desiredDays = st.get<OptInt>(10);
    s.desiredHours = st.get<OptInt>(11);
    s.maxConsecutive = st.get<OptInt>(12);
    s.hourlyWage = st.get<OptInt>(13);
    s.monthlyWage = st.get<OptInt>(14);
    s.commuteFee = st.get<OptInt>(15);
    s.allowance = st.get<OptInt>(16);
    s.sortOrder = st.get<std::int64_t>(17);
    // A NULL weekly_hours leaves weeklyHours unset; a text must both parse within `bound` and read
    // as a week of ranges before it is used.
    if (auto text = st.get<std::optional<std::string>>(18)) {
      auto v = json::parse(*text, bound);
      model::WeekOfRanges week;
      if (!v) {
        if (!bad_hours) bad_hours = v.error();
      } else if (auto r = model::read_week_of_ranges(*v, week); !r) {
        if (!bad_hours) bad_hours = r.error();
      } else {
        s.weeklyHours = std::move(week);
      }
    }
    return s;
  });
  if (!rows) return std::unexpected(rows.error());
  // The error names index 18, the weekly_hours column, with the first parse or read failure
  // appended.
  if (bad_hours) return std::unexpected(Error::database("Conversion error from type Text at index: 18, " + *bad_hours));
  // All links are read at once instead of one query per member; links of members not in `rows`,
  // such as retired ones when they are excluded, are grouped but never used.
  auto links = conn.query_list("SELECT staff_id, role_id FROM staff_role", [](const Statement& st) {
    return std::pair{st.get<std::int64_t>(0), st.get<std::int64_t>(1)};
  });
  if (!links) return std::unexpected(links.error());
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> roles_of;
  // A member's role ids keep the order the links came back in, and this query sets no order; a
  // member with no links keeps roleIds as model::Staff leaves it.
  for (const auto& [staff_id, role_id] : *links) roles_of[staff_id].push_back(role_id);
  for (model::Staff& s : *rows) {
    if (auto it = roles_of.find(s.id); it != roles_of.end()) s.roleIds = it->second;
  }
  return rows;
}

namespace {

// Time needs that name the role, each counted once.
std::int64_t needs_naming(const std::vector<model::TimeNeed>& needs, std::int64_t role_id) {
  // any_of counts a need once even when two of its RoleNeed entries name the role.
  return std::count_if(needs.begin(), needs.end(), [&](const model::TimeNeed& n) {
    return std::any_of(n.roles.begin(), n.roles.end(), [&](const model::RoleNeed& r) { return r.roleId == role_id; });
  });
}

}  // namespace

// Usage adds table counts to needs found inside the scheduling rules, so a role named only in the
// rules body still shows as used; needs covers default and weekday and profile needs, dayNeeds
// covers overrides and dated needs.
Result<model::RoleUsage> count_role_usage(Connection& conn, std::int64_t role_id) {
  auto rules = load_scheduling_rules(conn);
  if (!rules) return std::unexpected(rules.error());
  auto count = [&](std::string_view sql) { return conn.query_value<std::int64_t>(sql, role_id); };
  model::RoleUsage u;
  auto staff = count("SELECT COUNT(*) FROM staff_role WHERE role_id = ?1");
  if (!staff) return std::unexpected(staff.error());
  u.staff = *staff;
  auto needs = count("SELECT COUNT(*) FROM need_default WHERE role_id = ?1");
  if (!needs) return std::unexpected(needs.error());
  u.needs = *needs;
  // A weekday with no needs of its own (an empty optional) adds nothing.
  for (const auto& day : rules->weekdayNeeds) {
    if (day) u.needs += needs_naming(*day, role_id);
  }
  for (const auto& p : rules->profiles) u.needs += needs_naming(p.needs, role_id);
  auto day_needs = count("SELECT COUNT(*) FROM need_override WHERE role_id = ?1");
  if (!day_needs) return std::unexpected(day_needs.error());
  u.dayNeeds = *day_needs;
  for (const auto& d : rules->dateNeeds) u.dayNeeds += needs_naming(d.needs, role_id);
  auto coverage = count("SELECT COUNT(*) FROM coverage_group_role WHERE role_id = ?1");
  if (!coverage) return std::unexpected(coverage.error());
  u.coverage = *coverage;
  return u;
}

// With an id, updates that member and fails with no_rows when the id matches none; without one,
// inserts a member at the end of the sort order. Weekly hours and roles are then written for
// either path in the same transaction.
Result<std::int64_t> upsert_staff(Connection& conn, const model::StaffInput& in, bool is_sample) {
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  std::int64_t id = 0;
  if (in.id) {
    id = *in.id;
    auto changed = conn.execute(
        "UPDATE staff SET name=?2, employment=?3, status=?4, started_on=?5, birthday=?6, available_weekdays=?7, "
        "available_from=?8, available_to=?9, fixed_weekdays=?10, desired_days=?11, desired_hours=?12, "
        "max_consecutive=?13, hourly_wage=?14, monthly_wage=?15, commute_fee=?16, allowance=?17, "
        "updated_at=datetime('now') WHERE id=?1",
        id, in.name, in.employment, in.status, in.startedOn, in.birthday, in.availableWeekdays, in.availableFrom,
        in.availableTo, in.fixedWeekdays, in.desiredDays, in.desiredHours, in.maxConsecutive, in.hourlyWage,
        in.monthlyWage, in.commuteFee, in.allowance);
    if (!changed) return std::unexpected(changed.error());
    // A member that does not exist must not be answered as saved.
    if (*changed == 0) return std::unexpected(Error::no_rows());
  } else {
    // One past the highest order, or 1 on an empty table: with orders 3 and 7 a new member gets 8.
    auto next = conn.query_value<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM staff");
    if (!next) return std::unexpected(next.error());
    auto r = conn.execute(
        "INSERT INTO staff (name, employment, status, started_on, birthday, available_weekdays, available_from, "
        "available_to, fixed_weekdays, desired_days, desired_hours, max_consecutive, hourly_wage, monthly_wage, "
        "commute_fee, allowance, sort_order, is_sample) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)",
        in.name, in.employment, in.status, in.startedOn, in.birthday, in.availableWeekdays, in.availableFrom,
        in.availableTo, in.fixedWeekdays, in.desiredDays, in.desiredHours, in.maxConsecutive, in.hourlyWage,
        in.monthlyWage, in.commuteFee, in.allowance, *next, is_sample);
    if (!r) return std::unexpected(r.error());
    id = conn.last_insert_rowid();
  }
  // Written for both paths in a separate UPDATE; an input without weeklyHours stores NULL,
  // clearing hours saved earlier.
  std::optional<std::string> hours;
  if (in.weeklyHours) hours = json::to_json_text(*in.weeklyHours);
  if (auto r = conn.execute("UPDATE staff SET weekly_hours=?2 WHERE id=?1", id, hours); !r) {
    return std::unexpected(r.error());
  }
  // The links are replaced whole; INSERT OR IGNORE ... SELECT from role links only ids that exist
  // in role and skips an id given twice.
  if (auto r = conn.execute("DELETE FROM staff_role WHERE staff_id = ?1", id); !r) return std::unexpected(r.error());
  for (std::int64_t role_id : in.roleIds) {
    auto r = conn.execute("INSERT OR IGNORE INTO staff_role (staff_id, role_id) SELECT ?1, id FROM role WHERE id = ?2",
                          id, role_id);
    if (!r) return std::unexpected(r.error());
  }
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return id;
}

Result<std::int64_t> insert_role(Connection& conn, std::string_view name) {
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  // The same rule as for staff: the new role goes after the highest sort_order, or gets 1 when
  // there are no roles.
  auto next = conn.query_value<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM role");
  if (!next) return std::unexpected(next.error());
  if (auto r = conn.execute("INSERT INTO role (name, sort_order) VALUES (?1, ?2)", name, *next); !r) {
    return std::unexpected(r.error());
  }
  std::int64_t id = conn.last_insert_rowid();
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return id;
}

// Answers the changed-row count; 0 means no role has that id, and the caller decides whether that
// is a failure.
Result<std::int64_t> rename_role_row(Connection& conn, std::int64_t role_id, std::string_view name) {
  return conn.execute("UPDATE role SET name = ?2 WHERE id = ?1", role_id, name);
}

Result<std::int64_t> set_role_active_row(Connection& conn, std::int64_t role_id, bool active) {
  return conn.execute("UPDATE role SET active = ?2 WHERE id = ?1", role_id, active);
}

Result<std::int64_t> delete_role_row(Connection& conn, std::int64_t role_id) {
  return conn.execute("DELETE FROM role WHERE id = ?1", role_id);
}

// Trimmed, matching role_name_taken, which compares TRIM(name) with a name the caller has already
// trimmed.
Result<std::string> read_role_name(Connection& conn, std::int64_t role_id) {
  return conn.query_value<std::string>("SELECT TRIM(name) FROM role WHERE id = ?1", role_id);
}

// Only active roles clash, and the role itself is left out, so renaming a role to its own name is
// not taken.
Result<bool> role_name_taken(Connection& conn, std::int64_t role_id, std::string_view trimmed_name) {
  auto n = conn.query_value<std::int64_t>(
      "SELECT COUNT(*) FROM role WHERE active = 1 AND id <> ?1 AND TRIM(name) = ?2", role_id, trimmed_name);
  if (!n) return std::unexpected(n.error());
  return *n > 0;
}

Result<std::int64_t> count_other_active_roles(Connection& conn, std::int64_t role_id) {
  return conn.query_value<std::int64_t>("SELECT COUNT(*) FROM role WHERE active = 1 AND id <> ?1", role_id);
}

// Pairs that name a sample member are dropped from the scheduling rules before the members are
// deleted, in one transaction, so the rules never keep a pair naming a removed member; answers how
// many members were deleted.
Result<std::int64_t> remove_sample_staff(Connection& conn) {
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  auto rules = load_scheduling_rules(conn);
  if (!rules) return std::unexpected(rules.error());
  auto ids = conn.query_list("SELECT id FROM staff WHERE is_sample=1",
                             [](const Statement& st) { return st.get<std::int64_t>(0); });
  if (!ids) return std::unexpected(ids.error());
  std::set<std::int64_t> samples(ids->begin(), ids->end());
  std::erase_if(rules->pairs, [&](const model::StaffPair& p) {
    return samples.contains(p.staffA) || samples.contains(p.staffB);
  });
  if (auto r = update_scheduling_rules_body(conn, model::scheduling_rules_serialize(*rules)); !r) {
    return std::unexpected(r.error());
  }
  auto deleted = conn.execute("DELETE FROM staff WHERE is_sample = 1");
  if (!deleted) return std::unexpected(deleted.error());
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return *deleted;
}

}  // namespace harvo::db
