#pragma once

// The labour-law settings as stored: `legal_setting` rows of key and text value (NULL = not
// decided). Loading never fails on a value: a missing or malformed one gives its default
// (model/legal_settings.hpp).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "model/legal_settings.hpp"

namespace harvo::db {

using SettingPair = std::pair<std::string, std::optional<std::string>>;

Result<model::LegalSettings> load_legal_settings(Connection& conn);

// Writes every pair as sent (insert or replace of the value; a new key gets an empty note), all or
// none. Nothing is checked here: each caller refuses what its own screen may not save.
Result<void> store_legal_settings(Connection& conn, const std::vector<SettingPair>& pairs);

}  // namespace harvo::db
