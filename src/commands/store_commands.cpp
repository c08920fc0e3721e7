// The store row, roles and staff: reading and editing them, with the rules the database does not
// keep by itself (names, at least one active role, roles in use kept).

#include <cstdio>
#include <mutex>

#include "commands/body_helpers.hpp"
#include "error_text.hpp"
#include "model/time_checks.hpp"
#include "text/utf8.hpp"
#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/conditions.hpp"
#include "db/migrations.hpp"
#include "db/profiles.hpp"
#include "db/staff.hpp"
#include "model/store_records.hpp"

namespace harvo::commands {
namespace {

constexpr std::string_view kRoleNameTooLong = "仕事の名前は20文字までにしてください";
constexpr std::string_view kRoleNotFound = "その仕事は見つかりませんでした";
constexpr std::string_view kLastActiveRole = "仕事は、少なくともひとつは残してください";
// Counted in code points after trimming, not in bytes, so twenty characters of any script fit.
constexpr std::size_t kMaxRoleName = 20;
// The store's row is saved; only the store list's copy of its name, in the profile registry, is
// not. Start-up copies the name there again at every start.
constexpr std::string_view kStoreSavedListNameNot =
    "店の情報は保存しました。ただ、店舗の一覧に出る名前は、まだ前のままです。次にソフトを開いたときに、もう一度変えます。";



// The trimmed role name, or the refusal of an empty or too long one.
Outcome<std::string> role_name(const std::string& name) {
  // Trimmed first, so a name of only spaces becomes empty and is refused as missing. The trimmed
  // form is what gets stored.
  std::string n = text::trim_white_space(name);
  if (n.empty()) return refuse(kNameMissing);
  if (text::code_point_count(n) > kMaxRoleName) return refuse(kRoleNameTooLong);
  return n;
}

// The refusal quotes the clashing name back to the user.
std::string name_taken(std::string_view name) { return "「" + std::string(name) + "」は、もうあります"; }

Outcome<model::Store> get_store(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  return user_result(db::read_store(db.conn));
}

Outcome<void> save_store(startup::Db& db, const model::Store& store) {
  // Checked before the lock and only when both hours are set. Equal or reversed hours are refused;
  // a missing one passes.
  if (store.openFrom && store.openTo && *store.openTo <= *store.openFrom) return refuse(kEndBeforeStart);
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return g;
  // The row is written first, so everything after this touches only the registry's copy of the
  // name.
  if (auto r = db::update_store_row(db.conn, store); !r) return std::unexpected(user_error_text(r.error()));
  // The stand-in for a store that could not be opened is no store the list names: its name, gone at
  // the close, is not put over that store's.
  if (!db.conn.filename()) return {};
  // The name is saved at this point, so a registry that cannot take it is told as what it is, not
  // as a save that failed.
  if (auto r = db::rename_current_profile(db.data_dir, store.name); !r) {
    // The registry's own error goes to stderr, while the user gets the message that the store
    // itself was saved.
    std::fprintf(stderr, "store list name not written: %s\n", r.error().message.c_str());
    return refuse(kStoreSavedListNameNot);
  }
  return {};
}

Outcome<void> set_setup_step(startup::Db& db, std::int64_t step) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return g;
  return user_result(db::write_setup_step(db.conn, step));
}

Outcome<std::string> storage_info(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  // Builds a short text such as v7 / staff 12. The count covers every row of staff, with no filter
  // on retired or sample staff.
  auto version = db::schema_version(db.conn);
  if (!version) return std::unexpected(user_error_text(version.error()));
  auto staff = db.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM staff");
  if (!staff) return std::unexpected(user_error_text(staff.error()));
  // GCC 12 at -O3 sees an overlap in std::string's insert that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  return "v" + std::to_string(*version) + " / staff " + std::to_string(*staff);
#pragma GCC diagnostic pop
}

Outcome<std::vector<model::Role>> list_roles(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  return user_result(db::read_roles(db.conn));
}

Outcome<std::int64_t> add_role(startup::Db& db, const std::string& name) {
  auto n = role_name(name);
  if (!n) return std::unexpected(n.error());
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  // The same clash check rename_role makes with the role's own id, given 0 here. A clash returns
  // the name in the message.
  auto taken = db::role_name_taken(db.conn, 0, *n);
  if (!taken) return std::unexpected(user_error_text(taken.error()));
  if (*taken) return std::unexpected(name_taken(*n));
  return user_result(db::insert_role(db.conn, *n));
}

Outcome<void> rename_role(startup::Db& db, std::int64_t id, const std::string& name) {
  auto n = role_name(name);
  if (!n) return std::unexpected(n.error());
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return g;
  auto taken = db::role_name_taken(db.conn, id, *n);
  if (!taken) return std::unexpected(user_error_text(taken.error()));
  if (*taken) return std::unexpected(name_taken(*n));
  // The changed-row count tells a missing role apart: zero rows becomes kRoleNotFound rather than
  // success.
  auto changed = db::rename_role_row(db.conn, id, *n);
  if (!changed) return std::unexpected(user_error_text(changed.error()));
  if (*changed == 0) return refuse(kRoleNotFound);
  return {};
}

Outcome<void> set_role_active(startup::Db& db, std::int64_t id, bool active) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return g;
  // Turning a role back on checks its stored name against the others, which may have taken it
  // meanwhile. Turning one off is refused when no other active role would remain.
  if (active) {
    auto name = db::read_role_name(db.conn, id);
    if (!name) return std::unexpected(user_error_text(name.error()));
    auto taken = db::role_name_taken(db.conn, id, *name);
    if (!taken) return std::unexpected(user_error_text(taken.error()));
    if (*taken) return std::unexpected(name_taken(*name) + "。名前を変えてから戻してください");
  } else {
    auto others = db::count_other_active_roles(db.conn, id);
    if (!others) return std::unexpected(user_error_text(others.error()));
    if (*others == 0) return refuse(kLastActiveRole);
  }
  auto changed = db::set_role_active_row(db.conn, id, active);
  if (!changed) return std::unexpected(user_error_text(changed.error()));
  if (*changed == 0) return refuse(kRoleNotFound);
  return {};
}

Outcome<model::RoleUsage> role_usage(startup::Db& db, std::int64_t id) {
  std::lock_guard lock(db.mutex);
  return user_result(db::count_role_usage(db.conn, id));
}

Outcome<void> delete_role(startup::Db& db, std::int64_t id) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return g;
  // Deletion is refused while anything uses the role. The message lists every kind of use found:
  // staff with their count, the others by name only.
  auto usage = db::count_role_usage(db.conn, id);
  if (!usage) return std::unexpected(user_error_text(usage.error()));
  std::vector<std::string> uses;
  if (usage->staff > 0) uses.push_back("スタッフ" + std::to_string(usage->staff) + "人");
  if (usage->needs > 0) uses.push_back("必要な人数");
  if (usage->dayNeeds > 0) uses.push_back("その日だけの人数");
  if (usage->coverage > 0) uses.push_back("最低これだけは出す人");
  if (!uses.empty()) {
    std::string list;
    // Example: uses by staff and by needs produce two labels with one separator between them and
    // none before the first.
    for (const std::string& u : uses) list += (list.empty() ? "" : "・") + u;
    return std::unexpected("この仕事は" + list + "で使われているので、消せません。「これからは使わない」にしてください");
  }
  // Even an unused role cannot be deleted while it is the last active one.
  auto others = db::count_other_active_roles(db.conn, id);
  if (!others) return std::unexpected(user_error_text(others.error()));
  if (*others == 0) return refuse(kLastActiveRole);
  auto deleted = db::delete_role_row(db.conn, id);
  if (!deleted) return std::unexpected(user_error_text(deleted.error()));
  if (*deleted == 0) return refuse(kRoleNotFound);
  return {};
}

Outcome<std::vector<model::Staff>> list_staff(startup::Db& db, bool include_retired) {
  std::lock_guard lock(db.mutex);
  // include_retired is passed straight to read_staff.
  return user_result(db::read_staff(db.conn, include_retired));
}

// The checks of a staff member that need no database, in their fixed order.
Outcome<void> check_staff(const model::StaffInput& in) {
  // The first failing check wins, in this order: name, hours, weekly hours, then the seven numbers
  // as listed.
  if (text::trim_white_space(in.name).empty()) return refuse(kNameMissing);
  if (in.availableFrom && in.availableTo && *in.availableTo <= *in.availableFrom) return refuse(kEndBeforeStart);
  if (in.weeklyHours) {
    if (auto r = model::validate_weekday_needs(*in.weeklyHours); !r) return std::unexpected(r.error());
  }
  const std::pair<const std::optional<std::int64_t>*, std::string_view> numbers[] = {
      {&in.desiredDays, "希望の勤務日数"}, {&in.desiredHours, "希望の勤務時間"}, {&in.maxConsecutive, "続けて出られる日数"},
      {&in.hourlyWage, "時給"},           {&in.monthlyWage, "月給"},         {&in.commuteFee, "交通費"},
      {&in.allowance, "手当"}};
  for (const auto& [value, label] : numbers) {
    // Zero and unset values pass; only a set negative value is refused, with its label in the
    // message.
    if (*value && **value < 0) return std::unexpected(std::string(label) + "に、0より小さい数は入れられません");
  }
  return {};
}

Outcome<std::int64_t> save_staff(startup::Db& db, const model::StaffInput& input) {
  if (auto c = check_staff(input); !c) return std::unexpected(c.error());
  model::StaffInput in = input;
  // Keeps only the low seven bits of each mask. Example: 255 becomes 127 and 130 becomes 2.
  in.availableWeekdays &= 127;
  in.fixedWeekdays &= 127;
  std::lock_guard lock(db.mutex);
  // Validation and masking happen before the lock; company mode is checked under it.
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  return user_result(db::upsert_staff(db.conn, in, false));
}

Outcome<std::uint64_t> clear_sample_staff(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  auto removed = db::remove_sample_staff(db.conn);
  if (!removed) return std::unexpected(user_error_text(removed.error()));
  // The number of staff rows removed, returned to the caller.
  return static_cast<std::uint64_t>(*removed);
}

}  // namespace

void add_store_commands(std::vector<Command>& table) {
  // The reading commands (get_store, storage_info, list_roles, role_usage, list_staff) check no
  // company mode. Every other command here refuses while company mode is on.
  table.push_back({"get_store", commands::bind(get_store, DbInput{})});
  table.push_back({"save_store", commands::bind(save_store, DbInput{}, Arg<model::Store>{"store"})});
  table.push_back({"set_setup_step", commands::bind(set_setup_step, DbInput{}, Arg<std::int64_t>{"step"})});
  table.push_back({"storage_info", commands::bind(storage_info, DbInput{})});
  table.push_back({"list_roles", commands::bind(list_roles, DbInput{})});
  table.push_back({"add_role", commands::bind(add_role, DbInput{}, Arg<std::string>{"name"})});
  table.push_back({"rename_role", commands::bind(rename_role, DbInput{}, Arg<std::int64_t>{"id"}, Arg<std::string>{"name"})});
  table.push_back({"set_role_active", commands::bind(set_role_active, DbInput{}, Arg<std::int64_t>{"id"}, Arg<bool>{"active"})});
  table.push_back({"role_usage", commands::bind(role_usage, DbInput{}, Arg<std::int64_t>{"id"})});
  table.push_back({"delete_role", commands::bind(delete_role, DbInput{}, Arg<std::int64_t>{"id"})});
  table.push_back({"list_staff", commands::bind(list_staff, DbInput{}, Arg<bool>{"includeRetired"})});
  table.push_back({"save_staff", commands::bind(save_staff, DbInput{}, Arg<model::StaffInput>{"input"})});
  table.push_back({"clear_sample_staff", commands::bind(clear_sample_staff, DbInput{})});
}

}  // namespace harvo::commands
