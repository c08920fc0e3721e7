/*
 * Copies people's staff records from the company document into each member store they belong to.
 * For each person and membership, the store's snapshot is loaded once into OpenStores. The staff
 * row is then upserted with that membership's roles, and a missing SourceLink is added using the
 * row id the upsert returns. Only after every person is written is each opened store exported back
 * into its Branch. Stores that no membership touches are neither loaded nor exported.
 */
#include "company/ops/member_staff.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "company/storage/snapshot.hpp"
#include "db/staff.hpp"
#include "error_text.hpp"

namespace harvo::company {
namespace {

// The store's copy of a person: the person's conditions under the store's own row id (none for a
// row still to be made) and with the roles the person holds in that store.
model::StaffInput store_copy(const model::Staff& staff, std::optional<std::int64_t> row_id,
                             const std::vector<std::int64_t>& role_ids) {
  // Only id and roleIds differ from store to store; every other field listed here comes unchanged
  // from the company record.
  return model::StaffInput{
      .id = row_id,
      .name = staff.name,
      .employment = staff.employment,
      .status = staff.status,
      .startedOn = staff.startedOn,
      .birthday = staff.birthday,
      .availableWeekdays = staff.availableWeekdays,
      .weeklyHours = staff.weeklyHours,
      .availableFrom = staff.availableFrom,
      .availableTo = staff.availableTo,
      .fixedWeekdays = staff.fixedWeekdays,
      .desiredDays = staff.desiredDays,
      .desiredHours = staff.desiredHours,
      .maxConsecutive = staff.maxConsecutive,
      .hourlyWage = staff.hourlyWage,
      .monthlyWage = staff.monthlyWage,
      .commuteFee = staff.commuteFee,
      .allowance = staff.allowance,
      .roleIds = role_ids,
  };
}

// The stores' databases opened so far, in the order they were first needed.
struct OpenStores {
  // Pairs are kept in a vector, so first-use order is also the export order.
  std::vector<std::pair<std::int64_t, db::Connection>> list;

  // The returned pointer points into list and can be moved by a later emplace_back, so it is used
  // only until the next store is opened.
  db::Connection* find(std::int64_t store_id) {
    for (auto& [id, conn] : list) {
      if (id == store_id) return &conn;
    }
    return nullptr;
  }
};

Branch* find_branch(Company& company, std::int64_t store_id) {
  auto it = std::ranges::find(company.stores, store_id, &Branch::id);
  return it == company.stores.end() ? nullptr : &*it;
}

}  // namespace

Outcome<void> edit_member_staff(Company& company, std::int64_t person_id) {
  // A one-element array serves as the span, so a single edit takes the same path as a batch.
  const std::int64_t ids[] = {person_id};
  return edit_member_staff_all(company, ids);
}

Outcome<void> edit_member_staff_all(Company& company, std::span<const std::int64_t> person_ids) {
  OpenStores open;
  for (std::int64_t person_id : person_ids) {
    auto person = std::ranges::find(company.people, person_id, [](const Person& p) { return p.staff.id; });
    // A missing person stops at once: rows already written live only in the open copies, and no
    // Branch has been exported yet.
    if (person == company.people.end()) return std::unexpected(std::string(kMemberPersonMissing));
    // Copies: the document's lists grow while the stores are written.
    const model::Staff staff = person->staff;
    const std::vector<Membership> memberships = person->memberships;

    for (const Membership& membership : memberships) {
      Branch* branch = find_branch(company, membership.storeId);
      if (!branch) return std::unexpected(std::string(kMemberStoreMissing));
      db::Connection* conn = open.find(membership.storeId);
      if (!conn) {
        auto loaded = load_store_snapshot(*branch);
        if (!loaded) return std::unexpected(loaded.error());
        open.list.emplace_back(membership.storeId, std::move(*loaded));
        conn = &open.list.back().second;
      }

      // The link is looked up for each membership after earlier push_backs, so a person listed
      // twice finds the row made the first time and updates it.
      auto link = std::ranges::find_if(company.sources, [&](const SourceLink& s) {
        return s.storeId == membership.storeId && s.personId == person_id;
      });
      std::optional<std::int64_t> row_id;
      if (link != company.sources.end()) row_id = link->staffId;

      auto written = db::upsert_staff(*conn, store_copy(staff, row_id, membership.roleIds), false);
      if (!written) return std::unexpected(user_error_text(written.error()));
      // The new row's id is recorded in a link, so the next edit of this person updates that row
      // instead of adding another.
      if (!row_id) company.sources.push_back({membership.storeId, *written, person_id});
    }
  }

  // Only the name and tables are taken from each export, so the Branch keeps its id and its place
  // in company.stores.
  for (auto& [store_id, conn] : open.list) {
    auto exported = export_store_snapshot(conn, store_id);
    if (!exported) return std::unexpected(exported.error());
    // Not null: each opened store id was found in company.stores when it was loaded, and no store
    // is removed in between.
    Branch* branch = find_branch(company, store_id);
    branch->name = std::move(exported->name);
    branch->tables = std::move(exported->tables);
  }
  return {};
}

}  // namespace harvo::company
