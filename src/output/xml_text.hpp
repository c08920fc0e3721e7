#pragma once

// Texts that go into the chart's XML. Names come from the user and may hold characters that XML
// cannot carry at all (control characters, U+FFFE, broken UTF-8); one such name must not make the
// whole chart unreadable, so those characters are dropped before anything else looks at the text.

#include <string>
#include <string_view>
#include <vector>

namespace harvo::output {

// The text without the characters XML 1.0 does not allow and without bytes that are no UTF-8.
std::string drop_non_xml_chars(std::string_view text);

// "&", "<" and ">" as entities (quotes stay: the texts stand in element content only), after
// dropping what XML cannot carry.
std::string escape_xml_text(std::string_view text);

}  // namespace harvo::output
