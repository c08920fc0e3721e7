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

// Reads exactly one JSON value; only JSON whitespace may stand around it. Objects keep repeated
// keys (see Object). The error text is English, with the line and column of the fault.
Expected<Value, std::string> parse(std::string_view text);

// What a parse may hold while a Bounded lives on its thread: the tree of values (each block with
// the allocator's share beside it, and the block a growing list moves into judged before it is
// taken) at most this many bytes per byte of the text, besides a small allowance that no short text
// outgrows. A text of values and nothing else (`[0,0,…]`, `[[],[],…]`) would build 16 to 57 bytes
// of tree per byte; the densest documents our commands write (people holding many roles, time
// needs naming every role) build about 11 once each list has given back the slack of its growth,
// and their usual documents about 7 (`scripts/bench documents` measures them). Past the allowance
// no list of ids the commands write is denser than about 15: more ids take more digits.
inline constexpr std::size_t kTreeBytesPerTextByte = 16;
inline constexpr std::size_t kTreeBytesAllowance = std::size_t{1} << 20;

// A file that someone chose is read by the same readers as our own store (the company document,
// the rules and weekly hours of each store in it, a store's own rules); a text there may be built
// to cost far more than any document our commands write of its length. While one of these lives,
// every parse on its thread is held to what a document of that text's length can need (above), and
// stops once `stop`, asked every few thousand values, answers true; either ends the parse with an
// error, as a text that cannot be read. Scopes nest: the innermost holds.
class Bounded {
 public:
  explicit Bounded(std::function<bool()> stop);
  ~Bounded();
  Bounded(const Bounded&) = delete;
  Bounded& operator=(const Bounded&) = delete;

  bool stopped() const { return stop_ && stop_(); }
  static const Bounded* current();

 private:
  const Bounded* outer_;
  std::function<bool()> stop_;
};

}  // namespace harvo::json
