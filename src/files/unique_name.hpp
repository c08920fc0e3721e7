#pragma once

// Names the program gives its own files and folders beside the user's: a fixed prefix, by which
// it knows its leftovers, and letters no one could guess, so that two writes never meet.

#include <string>
#include <string_view>

namespace harvo::files {

// `prefix` followed by `letters` random letters and digits.
std::string unique_name(std::string_view prefix, std::size_t letters);

// Whether `name` is `prefix` followed by exactly `letters` letters and digits.
bool is_unique_name(std::string_view name, std::string_view prefix, std::size_t letters);

}  // namespace harvo::files
