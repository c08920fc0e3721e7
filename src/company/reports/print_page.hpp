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

// The text cut into lines of at most `n` characters; an empty text is one empty line. Only the
// first `most` lines are made: a name may be far longer than any page can show.
std::vector<std::string> wrap_text(std::string_view text, std::size_t n, std::size_t most = SIZE_MAX);

// How many lines `wrap_text` cuts the text into, all of them.
std::size_t wrapped_line_count(std::string_view text, std::size_t n);

// The most lines `pitch` units apart that one page can show; lines past them lie below the page
// wherever the first one starts, and are not drawn.
std::size_t lines_per_page(double pitch);

// The text followed by `tail`, as drawn from `x` at `size`: where the two would run off the page's
// right edge, the text gives way and ends with "…"; the tail is kept whole.
std::string fit_to_page(std::string_view text, double x, int size, std::string_view tail = {});

// The shortest decimal that reads back as the same double, never with an exponent.
std::string svg_number(double value);

}  // namespace harvo::company
