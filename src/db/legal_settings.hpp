#pragma once

// The labour-law settings as stored: `legal_setting` rows of key and text value (NULL = not
// decided). Loading never fails on a value: a missing, malformed or out-of-range one gives its
// default or the nearest meaningful value (model/legal_settings.hpp).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "model/legal_settings.hpp"

namespace harvo::db {

using SettingPair = std::pair<std::string, std::optional<std::string>>;

Result<model::LegalSettings> load_legal_settings(Connection& conn);

// Why these pairs may not be saved (the first refused pair's text), or none.
std::optional<std::string> legal_pairs_problem(const std::vector<SettingPair>& pairs);

// Writes every pair (insert or replace of the value; a new key gets an empty note), all or none.
// Pairs that `legal_pairs_problem` refuses are refused here too, as a constraint error carrying
// that text, before anything is written.
Result<void> store_legal_settings(Connection& conn, const std::vector<SettingPair>& pairs);

}  // namespace harvo::db
