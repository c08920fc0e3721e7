#pragma once

// The values of a store's rows held to the rules that the commands' own saves apply wherever a value
// sets how much work a command does: the people a need cell asks for (the planners and diagnoses
// make a seat for each), the scheduling rules document (how many profiles, dates and pairs, the
// time ranges of a day, the headcounts of a time need), and each person's weekly hours (the ranges
// every availability check walks). A store whose rows were all saved by the commands keeps them.

#include "db/connection.hpp"
#include "json/parse.hpp"

namespace harvo::db {

// Whether every row keeps those rules; an error when the store cannot be read as the commands read
// it, its texts held to `bound` (json/parse.hpp). `store` is at the current schema version.
Result<bool> keeps_save_rules(Connection& store, const json::Bound& bound);

}  // namespace harvo::db
