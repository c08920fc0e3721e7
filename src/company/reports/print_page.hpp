#pragma once

// The small writers the company print pages are made of. A page is one complete SVG document of
// 1123 × 794 units (A4 landscape at 96 dpi) held as UTF-8 text; elements are appended in drawing
// order, so later ones lie on top.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harvo::company {

// A new page: the frame, the title (sized to fit the width) and the subtitle.
std::string svg_page(std::string_view title, std::string_view subtitle);

void svg_text(std::string& page, double x, double y, int size, std::string_view text, bool bold);

void svg_rect(std::string& page, double x, double y, double width, double height, std::string_view fill);

// The footer note and the page number, then the end of the frame.
void finish_page(std::string& page, std::uint64_t number);

// The text cut into lines of at most `n` characters; an empty text is one empty line.
std::vector<std::string> wrap_text(std::string_view text, std::size_t n);

// The shortest decimal that reads back as the same double, never with an exponent.
std::string svg_number(double value);

}  // namespace harvo::company
