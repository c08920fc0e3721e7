/*
 * Four company operations on people, each reading its arguments from the request payload with
 * company_arg and returning Changed or the first failure's text. Saving and bulk registration pass
 * every person through validate_person before edit_member_staff or edit_member_staff_all carries
 * the people into the member stores; wages_op does the same after the cost PINs pass. Saving never
 * takes wages from the payload: it copies the stored ones or clears them, so wages_op is the only
 * operation here that sets them. Merging moves the removed person's memberships, limits, duties,
 * wishes, source links and planning profile onto the kept one before erasing it.
 */
#include "company/ops/people_ops.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/ops/member_staff.hpp"
#include "company/ops/person_check.hpp"
#include "company/records.hpp"
#include "company/reports/actual_records.hpp"
#include "company/storage/cost_pins.hpp"

namespace harvo::company {
namespace {

// Upper bound on names per bulk call, inclusive; an empty list fails with the same message.
constexpr std::size_t kMaxBulkNames = 300;
// Highest accepted wage amount, inclusive; wages_op rejects any given value below zero or above
// it.
constexpr std::int64_t kMaxWage = 100'000'000;

// Wraps a fixed message as the failed Outcome that every operation here returns.
std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// Linear search by staff id; the pointer is into company.people and holds only until that vector
// is changed by push_back or erase_if.
Person* find_person(Company& company, std::int64_t id) {
  auto it = std::ranges::find(company.people, id, [](const Person& p) { return p.staff.id; });
  return it == company.people.end() ? nullptr : &*it;
}

// Copies exactly the four money fields and leaves every other staff field as it was.
void set_wages(model::Staff& staff, const model::Staff& from) {
  staff.hourlyWage = from.hourlyWage;
  staff.monthlyWage = from.monthlyWage;
  staff.commuteFee = from.commuteFee;
  staff.allowance = from.allowance;
}

// A default Staff supplies the cleared values, so clearing always touches the same four fields as
// copying.
void clear_wages(model::Staff& staff) { set_wages(staff, model::Staff{}); }

// The smaller limit when both are set, else the one that is.
std::optional<std::int64_t> tighter(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

// A person registered from a bare name: the usual part-time conditions, not yet confirmed.
Person bare_person(const std::string& name, std::int64_t store_id) {
  Person p;
  p.staff.name = name;
  p.staff.employment = "part_time";
  p.staff.status = "active";
  // 127 sets all seven weekday bits, the top of what validate_person accepts; no weekday is fixed.
  p.staff.availableWeekdays = 127;
  p.staff.fixedWeekdays = 0;
  p.homeStoreId = store_id;
  // The only membership is the given store with no roles, which also satisfies validate_person's
  // home-store check.
  p.memberships = {Membership{store_id, {}}};
  p.conditionsConfirmed = false;
  return p;
}

}  // namespace

Outcome<Changed> save_person_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto person = company_arg<Person>(ctx.payload, "person");
  if (!person) return std::unexpected(person.error());
  const std::int64_t id = person->staff.id;

  // Wages are changed only behind the cost PINs (wages_op); whatever the page sent is ignored.
  if (const Person* stored = find_person(company, id)) {
    set_wages(person->staff, stored->staff);
  } else {
    // A new person, or an id not stored, starts with no wages.
    clear_wages(person->staff);
  }
  // Validation runs on the wage-adjusted copy before anything in the company changes, so a failure
  // leaves the document as it was.
  if (auto ok = validate_person(*person, company.stores); !ok) return std::unexpected(ok.error());

  std::int64_t saved_id = id;
  // An id of 0 asks for a new person; any other id must already exist, and its stored record is
  // replaced whole.
  if (id != 0) {
    Person* stored = find_person(company, id);
    if (!stored) return fail(kSavePersonMissing);
    *stored = std::move(*person);
  } else {
    // The id comes from the company counter; sortOrder equal to the current count puts the
    // newcomer last, e.g. 12 people give sortOrder 12.
    saved_id = company.nextId++;
    person->staff.id = saved_id;
    person->staff.sortOrder = static_cast<std::int64_t>(company.people.size());
    company.people.push_back(std::move(*person));
  }
  // Runs with the final id, so a new person is passed by the id just assigned.
  if (auto ok = edit_member_staff(company, saved_id); !ok) return std::unexpected(ok.error());
  return Changed{};
}

Outcome<Changed> bulk_people_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto names = company_arg<std::vector<std::string>>(ctx.payload, "names");
  if (!names) return std::unexpected(names.error());
  auto store_id = company_arg<std::int64_t>(ctx.payload, "storeId");
  if (!store_id) return std::unexpected(store_id.error());
  // Checked before the template lookup: 0 names or 301 names fail with kBulkCount.
  if (names->empty() || names->size() > kMaxBulkNames) return fail(kBulkCount);
  auto template_id = company_arg<std::optional<std::int64_t>>(ctx.payload, "templateId");
  if (!template_id) return std::unexpected(template_id.error());
  std::optional<Person> model_person;
  // A template person is copied whole, memberships and home store included, so storeId is read but
  // not used for these people.
  if (*template_id) {
    const Person* found = find_person(company, **template_id);
    if (!found) return fail(kBulkTemplateMissing);
    model_person = *found;
  }

  StoreRoles roles(company.stores);
  std::vector<std::int64_t> added;
  added.reserve(names->size());
  for (const std::string& name : *names) {
    // The template's id, name, dates and wages are overwritten below, so only its other conditions
    // carry over.
    Person person = model_person ? *model_person : bare_person(name, *store_id);
    person.staff.name = name;
    // Each name takes the next counter id, e.g. nextId 40 and three names give 40, 41 and 42;
    // sortOrder follows the growing list size.
    person.staff.id = company.nextId++;
    person.staff.startedOn.reset();
    person.staff.birthday.reset();
    clear_wages(person.staff);
    person.staff.sortOrder = static_cast<std::int64_t>(company.people.size());
    // One StoreRoles serves the whole list, so each member store's role table is read at most
    // once.
    if (auto ok = validate_person(person, roles); !ok) return std::unexpected(ok.error());
    added.push_back(person.staff.id);
    company.people.push_back(std::move(person));
  }
  // One pass over the stores for the whole list: the same rows and links as one person at a time.
  if (auto ok = edit_member_staff_all(company, added); !ok) return std::unexpected(ok.error());
  return Changed{};
}

Outcome<Changed> merge_people_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto keep_id = company_arg<std::int64_t>(ctx.payload, "keepId");
  if (!keep_id) return std::unexpected(keep_id.error());
  auto remove_id = company_arg<std::int64_t>(ctx.payload, "removeId");
  if (!remove_id) return std::unexpected(remove_id.error());
  const std::int64_t keep = *keep_id;
  const std::int64_t remove = *remove_id;
  // Merging a person with itself would erase the only record.
  if (keep == remove) return fail(kMergeSame);
  const Person* removed_found = find_person(company, remove);
  if (!removed_found) return fail(kMergeRemoveMissing);
  // A copy, because the removed record is erased below while its memberships and limits are read
  // before that.
  const Person removed = *removed_found;

  merge_actual_days(company, keep, remove);

  // Looked up only after merge_actual_days; the pointer stays usable because company.people is not
  // changed until the erase_if after its last use.
  Person* kept = find_person(company, keep);
  if (!kept) return fail(kMergeKeepMissing);
  // A store only the removed person had is copied over with its roles; a shared store gets the
  // union of both role lists, sorted without duplicates, e.g. {3,1} and {1,2} become {1,2,3}.
  for (const Membership& m : removed.memberships) {
    auto same = std::ranges::find(kept->memberships, m.storeId, &Membership::storeId);
    if (same == kept->memberships.end()) {
      kept->memberships.push_back(m);
      continue;
    }
    auto& ids = same->roleIds;
    ids.insert(ids.end(), m.roleIds.begin(), m.roleIds.end());
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  }
  // For each limit the smaller value wins and an unset one yields to a set one: 9000 and 6000 give
  // 6000, unset and 6000 give 6000.
  kept->maxMonthMinutes = tighter(kept->maxMonthMinutes, removed.maxMonthMinutes);
  kept->maxEarlyCount = tighter(kept->maxEarlyCount, removed.maxEarlyCount);

  // Every reference to the removed id in these three lists moves to the kept id, so duties, wishes
  // and source links follow the person.
  for (Duty& d : company.duties) {
    if (d.personId == remove) d.personId = keep;
  }
  for (DayWish& w : company.wishes) {
    if (w.staffId == remove) w.staffId = keep;
  }
  for (SourceLink& s : company.sources) {
    if (s.personId == remove) s.personId = keep;
  }
  std::erase_if(company.people, [&](const Person& p) { return p.staff.id == remove; });

  // The kept person's own profile wins; otherwise the removed person's first one moves over.
  auto& profiles = company.planningPolicy.people;
  bool has_profile = std::ranges::any_of(profiles, [&](const PersonProfile& p) { return p.personId == keep; });
  std::vector<PersonProfile> kept_profiles;
  // Rebuilt into a new vector so the removed person's extra profiles can be dropped while every
  // other profile keeps its order.
  for (PersonProfile& p : profiles) {
    if (p.personId == remove) {
      if (has_profile) continue;
      p.personId = keep;
      has_profile = true;
    }
    kept_profiles.push_back(std::move(p));
  }
  profiles = std::move(kept_profiles);
  return Changed{};
}

Outcome<Changed> wages_op(OpContext& ctx) {
  Company& company = ctx.company;
  // The PINs are checked before anything else is read, so a failing check reports its own error
  // even when personId is bad.
  if (auto pins = check_cost_pins(company, ctx.payload); !pins) return std::unexpected(pins.error());
  auto person_id = company_arg<std::int64_t>(ctx.payload, "personId");
  if (!person_id) return std::unexpected(person_id.error());
  Person* person = find_person(company, *person_id);
  if (!person) return fail(kWagesPersonMissing);

  model::Staff wages;
  // All four wage keys are read into a blank Staff; an empty value leaves that wage unset, and
  // set_wages copies all four, so each call replaces every wage.
  for (auto [key, field] : {std::pair{"hourlyWage", &wages.hourlyWage}, std::pair{"monthlyWage", &wages.monthlyWage},
                            std::pair{"commuteFee", &wages.commuteFee}, std::pair{"allowance", &wages.allowance}}) {
    auto value = company_arg<std::optional<std::int64_t>>(ctx.payload, key);
    if (!value) return std::unexpected(value.error());
    *field = *value;
  }
  // Unset wages pass; a given one must lie in 0 through kMaxWage, and one failure rejects the call
  // before anything is written.
  for (const auto* v : {&wages.hourlyWage, &wages.monthlyWage, &wages.commuteFee, &wages.allowance}) {
    if (*v && (**v < 0 || **v > kMaxWage)) return fail(kWagesRange);
  }
  set_wages(person->staff, wages);
  if (auto ok = edit_member_staff(company, *person_id); !ok) return std::unexpected(ok.error());
  return Changed{};
}

}  // namespace harvo::company
