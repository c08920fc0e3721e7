#pragma once

// A person's staff record never arrives on its own: it travels inside JSON values (the person of a
// save, the records the company code builds itself). These read it with the store's own rules for
// the record's form; the people checks look at its contents.

#include <expected>
#include <string>

#include "json/value.hpp"
#include "model/store_records.hpp"

namespace harvo::company {

// The failure is a description for the caller, never shown to the user.
std::expected<model::Staff, std::string> staff_from_value(const json::Value& v);
// Keys the record does not have (sortOrder among them) are skipped; a missing or null id is a row
// still to be made.
std::expected<model::StaffInput, std::string> staff_input_from_value(const json::Value& v);

}  // namespace harvo::company
