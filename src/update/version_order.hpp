#pragma once

#include <string_view>

namespace harvo::update {

// Whether `candidate` names a newer version than `current`. Only the part before the first "-"
// counts; its "."-separated pieces are compared as unsigned numbers from the left, a missing piece
// counting as 0 and a piece that is not a plain number (an optional "+" allowed) counting as 0.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace harvo::update
