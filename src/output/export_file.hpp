#pragma once

// Writing an export to the place the user chose without ever losing what was there before.

#include <string_view>

#include "error.hpp"
#include "expected.hpp"
#include "files/target.hpp"

namespace harvo::output {

// Writes the bytes to a new file in a private scratch folder beside the target and moves it over
// the target only once it is complete and flushed to disk (files::write_chosen_file), so a failed
// export leaves an existing file as it was and nothing beside it, and no other user of the folder
// can put anything else in its place. A new file gets the usual permissions; a replaced one keeps
// its own.
Expected<void, Error> write_export_file(const files::Target& target, std::string_view bytes);

}  // namespace harvo::output
