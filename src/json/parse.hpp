#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::json {

// Nesting deeper than this is refused, so no input can exhaust the stack of a later recursive walk.
inline constexpr int kMaxDepth = 200;

// What a bounded parse may build: the tree of values (each list at its exact length, each block
// with the allocator's share beside it) and what it holds beside the tree while it builds it, at
// most this many bytes per byte of the text, besides a small allowance that no short text outgrows.
// The densest documents our commands write are lists of short ids: a store's coverage groups and
// its people each naming every one of many roles (the rows `[12,345]` of coverage_group_role and
// staff_role in a company document, and the memberships' lists of roles). They need at most 15.6
// bytes a byte (98 groups of 999 roles, a document of 0.9 MB, which the allowance lets build 17.2),
// and 14.3 where more rows make every id three digits long (899 groups, 8.5 MB); our usual
// documents need about 6 (`scripts/bench documents` measures them). 16 leaves the densest some 10%.
// A text of values and nothing else needs 20 (`[0,0,…]`) to 30 (lists in lists).
inline constexpr std::size_t kTreeBytesPerTextByte = 16;
inline constexpr std::size_t kTreeBytesAllowance = std::size_t{1} << 20;

// A text that someone else may have written (the documents of a file the user chose: the company
// document with the stores in it, the rules and weekly hours of each store; and a company history
// entry, which a restored copy brings as it was written there) is read by the readers of our own
// texts, but it may be built to cost far more than any document our commands write of its length.
// Parsed under a bound, it is read twice: first measured, and refused with nothing built when its
// tree would pass what a document of its length can need (above); then built, with every list at
// the length measured. `stop`, asked every few thousand values in both readings, ends the parse
// once it answers true. Either ends it with an error, as a text that cannot be read.
struct Bound {
  std::function<bool()> stop;  // none: read to the end
  bool stopped() const { return stop && stop(); }
};

// The most bytes of tree that a bounded parse of a text of `text_bytes` bytes may build.
std::size_t most_tree_bytes(std::size_t text_bytes);

// Reads exactly one JSON value; only JSON whitespace may stand around it. Objects keep repeated
// keys (see Object). The error text is English, with the line and column of the fault. A text our
// own commands wrote is read with no bound.
Expected<Value, std::string> parse(std::string_view text, const Bound* bound = nullptr);

// The bytes that a bounded parse measures `text` to need, as it judges them against
// most_tree_bytes; nothing is built.
Expected<std::size_t, std::string> tree_bytes(std::string_view text);

}  // namespace harvo::json
