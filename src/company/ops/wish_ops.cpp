/*
 * Three operations on one person's day: wish_op validates and stores a wish, replacing any earlier
 * wish of that person and date; actual_op passes an actual day to set_company_actual;
 * clear_actual_op erases the person's actual records of a date.
 */
#include "company/ops/wish_ops.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "company/records.hpp"
#include "company/reports/actual_records.hpp"
#include "model/calendar.hpp"

namespace harvo::company {
namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace

Outcome<Changed> wish_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto wish = company_arg<DayWish>(ctx.payload, "wish");
  if (!wish) return std::unexpected(wish.error());
  if (std::ranges::none_of(company.people, [&](const Person& p) { return p.staff.id == wish->staffId; })) {
    return fail(kWishPersonMissing);
  }
  // A mistyped date is the user's to correct here; left to the save it would read as a damaged
  // document, and a "clear" of it would pass as done.
  if (!model::is_valid_date_text(wish->date)) return fail(kWishDate);
  const std::string& kind = wish->kind;
  if (kind == "time") {
    // Time wishes need both bounds with 0 ≤ from < to ≤ 1440, e.g. 540 to 1020 passes and a to of
    // 1500 fails.
    if (!wish->fromMin || !wish->toMin || *wish->fromMin < 0 || *wish->fromMin >= *wish->toMin ||
        *wish->toMin > 1440) {
      return fail(kWishTimes);
    }
  } else if (kind != "clear" && kind != "must_rest" && kind != "prefer_rest") {
    return fail(kWishKind);
  }
  // At most one wish per person and date is kept: the old one goes first, and a clear stops there.
  std::erase_if(company.wishes,
                [&](const DayWish& w) { return w.staffId == wish->staffId && w.date == wish->date; });
  if (kind != "clear") company.wishes.push_back(std::move(*wish));
  return Changed{};
}

Outcome<Changed> actual_op(OpContext& ctx) {
  auto day = company_arg<ActualDay>(ctx.payload, "day");
  if (!day) return std::unexpected(day.error());
  if (auto ok = set_company_actual(ctx.company, std::move(*day)); !ok) return std::unexpected(ok.error());
  return Changed{};
}

Outcome<Changed> clear_actual_op(OpContext& ctx) {
  auto person_id = company_arg<std::int64_t>(ctx.payload, "personId");
  if (!person_id) return std::unexpected(person_id.error());
  auto date = company_arg<std::string>(ctx.payload, "date");
  if (!date) return std::unexpected(date.error());
  // When the company has no actual days there is nothing to erase; neither the person nor the date
  // is checked.
  if (auto& days = ctx.company.actualDays) {
    std::erase_if(*days, [&](const ActualDay& d) { return d.personId == *person_id && d.date == *date; });
  }
  return Changed{};
}

}  // namespace harvo::company
