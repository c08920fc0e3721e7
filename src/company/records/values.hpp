#pragma once

// Company records as reply values for the page: the same keys and values as their stored text,
// with every object's keys in ascending byte order.

#include "company/records/actual_day.hpp"
#include "company/records/duty.hpp"
#include "company/records/person.hpp"
#include "json/value.hpp"
#include "model/store_records.hpp"

namespace harvo::company {

json::Value staff_to_value(const model::Staff& staff);
json::Value role_to_value(const model::Role& role);
json::Value person_to_value(const Person& person);
json::Value membership_to_value(const Membership& membership);
json::Value serialize_duty(const Duty& duty);
json::Value actual_day_to_value(const ActualDay& day);
json::Value work_block_to_value(const WorkBlock& block);

}  // namespace harvo::company
