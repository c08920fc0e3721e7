#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace harvo::app {

// The page's files are served from inside the program under this scheme, so the page never
// depends on files lying around the disk and is the same page the tests load.
inline constexpr const char* kPageScheme = "harvo";
inline constexpr const char* kPageOrigin = "harvo://app/";

// Registers the scheme on a web context: the built page, and the two fonts under "fonts/".
void register_page_scheme(WebKitWebContext* context);

// The content type served for a file name: a text that lives as long as the program.
const char* content_type_of(std::string_view path);

}  // namespace harvo::app
