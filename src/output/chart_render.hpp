#pragma once

// Turning chart SVG text into a PNG picture or a PDF document, always with our own fonts.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expected.hpp"

namespace harvo::output {

// A parsed SVG document and its size in SVG units.
struct SvgTree {
  std::shared_ptr<void> handle;
  double width = 0;
  double height = 0;
};

Expected<SvgTree, std::string> parse_shift_svg(std::string_view svg);

// The picture at `scale` (its size is the document's size times the scale, rounded).
Expected<std::string, std::string> svg_to_png(std::string_view svg, float scale);

// A one-page PDF; the page measures the document's size at 96 units per inch.
Expected<std::string, std::string> svg_to_pdf(std::string_view svg);

// One PDF with one A4 landscape page per SVG text, in list order.
Expected<std::string, std::string> render_shift_pdf(const std::vector<std::string>& pages);

namespace detail {
// A one-page PDF of a parsed tree, its page sized width × height × 72 / 96 points.
Expected<std::string, std::string> tree_to_pdf(const SvgTree& tree);
}  // namespace detail

}  // namespace harvo::output
