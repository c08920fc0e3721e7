#pragma once

// A value that arrived as a request payload is taken the way a plain JSON object holds it: of two
// members with the same key, only the later one counts. Our parser keeps both (so stored documents
// can refuse them); this folds them before a payload is read as records.

#include "json/value.hpp"

namespace harvo::json {

// The value with, in every object at any depth, one member per key: the last one given, standing
// where that key first appeared.
Value last_key_wins(Value v);

}  // namespace harvo::json
