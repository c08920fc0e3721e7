#pragma once

// Writing an export to the path the user chose without ever losing what was there before.

#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"
#include "expected.hpp"

namespace harvo::output {

// Writes the bytes to a new file beside the target and renames it over the target only once it
// is complete and flushed to disk, so a failed export leaves an existing file as it was. A new
// file gets the usual permissions; a replaced one keeps its own.
Expected<void, Error> write_export_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace harvo::output
