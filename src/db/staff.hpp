#pragma once

// SQL access to roles (the page's 仕事) and staff members with their role links.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "json/parse.hpp"
#include "model/replies.hpp"
#include "model/store_records.hpp"

namespace harvo::db {

// Active roles first, then by sort order and id.
Result<std::vector<model::Role>> read_roles(Connection& conn);
// By sort order and id; without retired members unless asked. A stored weekly_hours text that
// does not read fails the whole list. `bound`: a store made from a file from elsewhere
// (json/parse.hpp).
Result<std::vector<model::Staff>> read_staff(Connection& conn, bool include_retired,
                                             const json::Bound* bound = nullptr);
Result<model::RoleUsage> count_role_usage(Connection& conn, std::int64_t role_id);
// One transaction: the row, its weekly hours and its role links (ids without a role skipped).
// An id that names no member is refused with the no-row error and nothing is written.
Result<std::int64_t> upsert_staff(Connection& conn, const model::StaffInput& input, bool is_sample);

Result<std::int64_t> insert_role(Connection& conn, std::string_view name);
Result<std::int64_t> rename_role_row(Connection& conn, std::int64_t role_id, std::string_view name);
Result<std::int64_t> set_role_active_row(Connection& conn, std::int64_t role_id, bool active);
Result<std::int64_t> delete_role_row(Connection& conn, std::int64_t role_id);
Result<std::string> read_role_name(Connection& conn, std::int64_t role_id);
// Another active role (not `role_id`) whose name, trimmed by SQL, equals `trimmed_name`.
Result<bool> role_name_taken(Connection& conn, std::int64_t role_id, std::string_view trimmed_name);
Result<std::int64_t> count_other_active_roles(Connection& conn, std::int64_t role_id);
// Deletes the sample members and drops the staff pairs of the rules that name them; one
// transaction. The number of members deleted.
Result<std::int64_t> remove_sample_staff(Connection& conn);

}  // namespace harvo::db
