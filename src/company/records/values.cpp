/*
 * Builds reply values for single company records: each record goes through its JSON writer into a
 * value, and then every object's keys are put in ascending byte order. These values sort on their
 * own, whereas the report values leave sorting to the reply.
 */
#include "company/records/values.hpp"

#include "json/record_write.hpp"

namespace harvo::company {
namespace {

template <class T>
json::Value sorted_value(const T& record) {
  // to_value keeps the writer's field order; sorted_by_key reorders the keys without changing any
  // value.
  return json::sorted_by_key(json::to_value(record));
}

}  // namespace

json::Value staff_to_value(const model::Staff& staff) { return sorted_value(staff); }
json::Value role_to_value(const model::Role& role) { return sorted_value(role); }
json::Value person_to_value(const Person& person) { return sorted_value(person); }
json::Value membership_to_value(const Membership& membership) { return sorted_value(membership); }
// The name is used as it stands; it builds the same sorted value as its neighbours.
json::Value serialize_duty(const Duty& duty) { return sorted_value(duty); }
json::Value actual_day_to_value(const ActualDay& day) { return sorted_value(day); }
json::Value work_block_to_value(const WorkBlock& block) { return sorted_value(block); }

}  // namespace harvo::company
