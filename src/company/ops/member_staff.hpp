#pragma once

// A person's staff record is kept once in the company document, while every member store keeps its
// own staff row, because the single-store code (plan input, labour-law check, cost) reads the
// store's staff table. These functions copy the person's record into the stores.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kMemberPersonMissing = "職員が見つかりません";
inline constexpr std::string_view kMemberStoreMissing = "店舗が見つかりません";

// Writes the person's staff record, with the roles of each membership, into the staff table of
// every store the person belongs to: the linked row is updated, a store without a link gets a new
// row and a new SourceLink. On failure stores already handled carry their new tables; the caller
// drops the document.
Outcome<void> edit_member_staff(Company& company, std::int64_t person_id);

// The same for several people at once, each store's tables loaded and exported once. Rows are
// written person by person in the given order, so the result equals calling edit_member_staff for
// each id in turn.
Outcome<void> edit_member_staff_all(Company& company, std::span<const std::int64_t> person_ids);

}  // namespace harvo::company
