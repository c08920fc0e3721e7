/*
 * Turns chart SVG text into PNG or PDF bytes with librsvg and cairo. parse_shift_svg reads the
 * document at 96 dots per inch into an SvgTree that owns the librsvg handle. svg_to_png and
 * tree_to_pdf each create a cairo surface and scale it from SVG units. Both then call draw, which
 * holds the program's own font map only for that one render. Every failure comes back as a message
 * for the user, not as an exception.
 */
#include "output/chart_render.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "output/chart_fonts.hpp"

namespace harvo::output {

namespace {

constexpr const char* kParseFailed = "シフト表を組み立てられませんでした。もう一度お試しください。";
constexpr const char* kNoPicture = "画像を作れませんでした";
constexpr const char* kPngFailed = "画像を作れませんでした。もう一度お試しください。";
constexpr const char* kPdfFailed = "PDFを作れませんでした。もう一度お試しください。";
// Anything the PDF converter must turn into pixels is drawn at 1.5 times 96 per inch.
constexpr double kFallbackDpi = 96.0 * 1.5;

// The void handle holds the RsvgHandle made in parse_shift_svg, which releases it with
// g_object_unref.
RsvgHandle* handle_of(const SvgTree& t) { return static_cast<RsvgHandle*>(t.handle.get()); }

// This is the cairo stream callback: it appends each chunk to the std::string passed as closure
// and always reports success.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool draw(const SvgTree& tree, cairo_t* cr) {
  // The scope lives for this call only, so the previous default font map is back once drawing
  // ends. If the faces could not be loaded, nothing is drawn with the machine's fonts.
  ChartFontScope fonts;
  if (!fonts.ok()) return false;
  RsvgRectangle viewport{0, 0, tree.width, tree.height};
  GError* error = nullptr;
  bool ok = rsvg_handle_render_document(handle_of(tree), cr, &viewport, &error);
  if (error) g_error_free(error);
  return ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Single-precision size times scale, halves away from zero, at least 1, at most the largest
// 32-bit value.
std::uint32_t pixels(double units, float scale) {
  // For example, a width of 1123 at scale 2 gives 2246. A value of 0.3 rounds to 0 and becomes 1,
  // and NaN fails `v >= 1` and also becomes 1.
  float v = std::round(static_cast<float>(units) * scale);
  if (!(v >= 1)) return 1;
  // The literal cannot be held exactly as a float and becomes 2^32, so any value at or past it is
  // capped.
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

Expected<SvgTree, std::string> parse_shift_svg(std::string_view svg) {
  GError* error = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (error) g_error_free(error);
  if (!h) return std::unexpected(kParseFailed);
  // At 96 per inch, lengths in physical units convert the same way as CSS pixels.
  rsvg_handle_set_dpi(h, 96);
  SvgTree tree{std::shared_ptr<void>(h, g_object_unref), 0, 0};
  gdouble w = 0, hgt = 0;
  // The negated comparisons also turn away NaN sizes.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) || !(w > 0) || !(hgt > 0)) {
    return std::unexpected(kParseFailed);
  }
  tree.width = w;
  tree.height = hgt;
  return tree;
}

Expected<std::string, std::string> svg_to_png(std::string_view svg, float scale) {
  auto tree = parse_shift_svg(svg);
  if (!tree) return std::unexpected(tree.error());
  std::uint32_t w = pixels(tree->width, scale);
  std::uint32_t h = pixels(tree->height, scale);
  // cairo takes image sizes as int, so larger values are refused here instead of being narrowed.
  if (w > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      h > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(kNoPicture);
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owner(surface, cairo_surface_destroy);
  // cairo returns an error surface, not null, on failure; `owner` destroys it in either case.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return std::unexpected(kNoPicture);
  cairo_t* cr = cairo_create(surface);
  // Scaling lets the document, drawn in SVG units, fill the w × h pixels.
  cairo_scale(cr, scale, scale);
  bool drawn = draw(*tree, cr);
  cairo_destroy(cr);
  if (!drawn) return std::unexpected(kPngFailed);
  // The drawing is flushed before its pixels are read out as PNG.
  cairo_surface_flush(surface);
  std::string png;
  if (cairo_surface_write_to_png_stream(surface, append_bytes, &png) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(kPngFailed);
  }
  return png;
}

Expected<std::string, std::string> detail::tree_to_pdf(const SvgTree& tree) {
  std::string pdf;
  // A CSS pixel is 72/96 of a point: a page 1123 units wide becomes 842.25 points.
  const double k = 72.0 / 96.0;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &pdf, tree.width * k, tree.height * k);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::unexpected(kPdfFailed);
  }
  // Parts that cairo has to rasterise are drawn at 144 per inch.
  cairo_surface_set_fallback_resolution(surface, kFallbackDpi, kFallbackDpi);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, k, k);
  bool drawn = draw(tree, cr);
  cairo_destroy(cr);
  // Finishing writes the rest of the document into `pdf`, and errors in that writing only show in
  // the status checked after it.
  cairo_surface_finish(surface);
  bool ok = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) return std::unexpected(kPdfFailed);
  return pdf;
}

Expected<std::string, std::string> svg_to_pdf(std::string_view svg) {
  auto tree = parse_shift_svg(svg);
  if (!tree) return std::unexpected(tree.error());
  // Single-page export and the joined PDF share tree_to_pdf.
  return detail::tree_to_pdf(*tree);
}

}  // namespace harvo::output
