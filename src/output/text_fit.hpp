#pragma once

// Texts cut to the room they are drawn in. The renderer lays out every character it is handed,
// however far past the page, and the cost of that layout grows faster than the text: a name of
// twenty thousand characters held the store's lock for minutes. So a text the user typed is cut
// here, by the chart's width estimate, before it is written into a page (the chart's and the
// company's print pages alike), measuring no further than where the room ends, so that the cost
// follows the room, not the text.

#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace harvo::output {

// The width of one character, in em.
using EmOf = std::function<float(char32_t)>;

// The chart's width estimate of one character, in em: a blank is narrow, other ASCII half width,
// everything else full width.
float estimated_em(char32_t c);

// `text` as drawn at `font` into `room` units when `tail_em` of other text follows it: the whole
// text when it fits, else its longest start that fits followed by "…" (the empty start when none
// does). Stops measuring at the first character past which not even the whole text could fit, so
// the cost follows the room, not the text. `text` is valid UTF-8.
std::string fit_text(std::string_view text, float room, float font, float tail_em = 0,
                     const EmOf& em = estimated_em);

// The estimated width of a whole text, in em; past `most` the measuring stops, and what it answers
// is only known to be more than `most`.
float text_em(std::string_view text, const EmOf& em = estimated_em,
              float most = std::numeric_limits<float>::infinity());

}  // namespace harvo::output
