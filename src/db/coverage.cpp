/*
 * Reads and writes coverage groups across three tables: the group row, its role links and one need
 * count per day kind. An upsert rewrites the links and counts from the input inside one
 * transaction, so a group ends up with the roles and three counts given. Reading loads each table
 * once and joins the links and counts onto the groups in memory by group id.
 */
#include "db/coverage.hpp"

#include <utility>

namespace harvo::db {

Result<std::int64_t> upsert_coverage_group(Connection& conn, const model::CoverageGroupInput& g) {
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  std::int64_t id = 0;
  if (g.id) {
    id = *g.id;
    if (auto r = conn.execute("UPDATE coverage_group SET name = ?2 WHERE id = ?1", id, g.name); !r) {
      return std::unexpected(r.error());
    }
  } else {
    // A new group goes last: with sort orders 1 and 4 it gets 5, and an empty table gives 1.
    auto next = conn.query_value<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM coverage_group");
    if (!next) return std::unexpected(next.error());
    if (auto r = conn.execute("INSERT INTO coverage_group (name, sort_order) VALUES (?1, ?2)", g.name, *next); !r) {
      return std::unexpected(r.error());
    }
    id = conn.last_insert_rowid();
  }
  // Links and counts are cleared, then written again, so the input replaces them rather than
  // adding to them.
  if (auto r = conn.execute("DELETE FROM coverage_group_role WHERE group_id = ?1", id); !r) {
    return std::unexpected(r.error());
  }
  for (std::int64_t role_id : g.roleIds) {
    // A role id that names no role selects no row and inserts nothing; OR IGNORE lets a
    // conflicting pair pass without failing the upsert.
    auto r = conn.execute(
        "INSERT OR IGNORE INTO coverage_group_role (group_id, role_id) SELECT ?1, id FROM role WHERE id = ?2", id,
        role_id);
    if (!r) return std::unexpected(r.error());
  }
  if (auto r = conn.execute("DELETE FROM coverage_need WHERE group_id = ?1", id); !r) {
    return std::unexpected(r.error());
  }
  for (auto [kind, count] : {std::pair{"normal", g.normal}, std::pair{"busy", g.busy}, std::pair{"quiet", g.quiet}}) {
    auto r = conn.execute("INSERT INTO coverage_need (group_id, day_kind, count) VALUES (?1,?2,?3)", id, kind, count);
    if (!r) return std::unexpected(r.error());
  }
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return id;
}

Result<std::vector<model::CoverageGroup>> read_coverage_groups(Connection& conn) {
  auto groups = conn.query_list("SELECT id, name, sort_order FROM coverage_group ORDER BY sort_order, id",
                                [](const Statement& st) {
                                  model::CoverageGroup g;
                                  g.id = st.get<std::int64_t>(0);
                                  g.name = st.get<std::string>(1);
                                  g.sortOrder = st.get<std::int64_t>(2);
                                  return g;
                                });
  if (!groups) return std::unexpected(groups.error());
  // Linear search by id; a link or need whose group is not in the list is dropped.
  auto find = [&](std::int64_t id) -> model::CoverageGroup* {
    for (auto& g : *groups) {
      if (g.id == id) return &g;
    }
    return nullptr;
  };
  auto links = conn.query_list("SELECT group_id, role_id FROM coverage_group_role", [](const Statement& st) {
    return std::pair{st.get<std::int64_t>(0), st.get<std::int64_t>(1)};
  });
  if (!links) return std::unexpected(links.error());
  for (auto [group_id, role_id] : *links) {
    if (auto* g = find(group_id)) g->roleIds.push_back(role_id);
  }
  struct Need {
    std::int64_t group_id;
    std::string kind;
    std::int64_t count;
  };
  auto needs = conn.query_list("SELECT group_id, day_kind, count FROM coverage_need", [](const Statement& st) {
    return Need{st.get<std::int64_t>(0), st.get<std::string>(1), st.get<std::int64_t>(2)};
  });
  if (!needs) return std::unexpected(needs.error());
  for (const Need& n : *needs) {
    auto* g = find(n.group_id);
    if (!g) continue;
    // Any day kind other than quiet or busy fills normal.
    if (n.kind == "quiet") {
      g->quiet = n.count;
    } else if (n.kind == "busy") {
      g->busy = n.count;
    } else {
      g->normal = n.count;
    }
  }
  return groups;
}

Result<void> remove_coverage_group(Connection& conn, std::int64_t group_id) {
  if (auto r = conn.execute("DELETE FROM coverage_group WHERE id = ?1", group_id); !r) return std::unexpected(r.error());
  return {};
}

}  // namespace harvo::db
