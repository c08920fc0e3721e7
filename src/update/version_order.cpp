/*
 * Compares versions by cutting each at its first "-", splitting the rest at dots into unsigned
 * numbers, and comparing them left to right.
 */
#include "update/version_order.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

namespace harvo::update {
namespace {

std::uint64_t piece_number(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
  if (ec != std::errc{} || end != piece.data() + piece.size()) return 0;
  return n;
}

std::vector<std::uint64_t> version_pieces(std::string_view v) {
  v = v.substr(0, v.find('-'));
  std::vector<std::uint64_t> out;
  while (true) {
    std::size_t dot = v.find('.');
    out.push_back(piece_number(v.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  return out;
}

}  // namespace

// "1.10" against "1.9.5": pieces [1,10] and [1,9,5]; the first tie, then 10 > 9 gives true. "2.0"
// against "2" ties throughout, since the missing piece counts as 0, so it gives false.
bool is_newer_version(std::string_view candidate, std::string_view current) {
  auto a = version_pieces(candidate);
  auto b = version_pieces(current);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::uint64_t x = i < a.size() ? a[i] : 0;
    std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace harvo::update
