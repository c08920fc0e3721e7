#pragma once

// Texts cut to what one workbook cell holds. A spreadsheet keeps at most 32,767 characters in a
// cell and counts them as UTF-16 code units, so a character beyond the Basic Multilingual Plane
// takes two. The writer refuses outright a text of more than 32,767 code points, which a text
// within the spreadsheet's count never is. So a text the user typed is cut here, as the chart's
// texts are at the page's edge, before it is written into a cell.

#include <string>
#include <string_view>

namespace harvo::output {

// `before`, `text` and `after` as one cell: whole when they fit in 32,767 UTF-16 code units,
// else with `text` cut to its longest start that fits with "…" after it and ends where a
// character as the reader sees it ends (a letter with its marks, a whole emoji sequence, a flag).
// `before` and `after` are the sheet's own short texts. Reads no further into `text` than a cell
// holds.
std::string cell_text(std::string_view before, std::string_view text, std::string_view after = {});

}  // namespace harvo::output
