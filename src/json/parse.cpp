#include "json/parse.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace harvo::json {
namespace {

using nj = nlohmann::json;

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

Position position_of(std::string_view text, std::size_t offset) {
  Position p;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 0;
    } else {
      ++p.column;
    }
  }
  return p;
}

// A block of the heap costs what it holds and the allocator's share beside it.
constexpr std::size_t kBlockShare = 16;

std::size_t block_bytes(std::size_t bytes) { return bytes == 0 ? 0 : bytes + kBlockShare; }

// The heap that a string takes with room for `room` bytes; a short one lives inside the value.
std::size_t string_bytes(std::size_t room) {
  static const std::size_t in_place = std::string().capacity();
  return room > in_place ? block_bytes(room + 1) : 0;
}

// How often a bounded parse asks whether to stop: rarely enough to cost nothing, often enough
// that a stop is met within a fraction of a millisecond.
constexpr std::size_t kEventsBetweenStops = 4096;

const char* const kTooMuch = "the text holds more values than a document of its length";
const char* const kTooDeep = "recursion limit exceeded";
const char* const kStopped = "reading was stopped";
const char* const kBinary = "binary values are not JSON";

// What the library's tokenizer events share in both steps: the first error, the depth of the lists
// open, and the bound's stop, asked every few thousand values.
class Events {
 public:
  std::string error;

  bool binary(nj::binary_t&) { return fail(kBinary); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (error.empty()) error = ex.what();
    return false;
  }

 protected:
  explicit Events(const Bound* bound) : bound_(bound) {}

  bool fail(const char* text) {
    error = text;
    return false;
  }

  bool may_go_on() {
    if (bound_ && ++events_ % kEventsBetweenStops == 0 && bound_->stopped()) return fail(kStopped);
    return true;
  }

 private:
  const Bound* bound_;
  std::size_t events_ = 0;
};

// The first step of a bounded parse: measures the tree that the text builds, with every list at
// its exact length, and notes each list's length for the second step; nothing of the tree is
// built. It ends as soon as what it has measured passes `most` bytes, so a text built to cost far
// more than its length costs a reading of it and no more.
class Measure : public Events {
 public:
  // Of every list that holds a value, in the order their first values come.
  std::vector<std::uint32_t> lengths;

  Measure(const Bound* bound, std::size_t most) : Events(bound), most_(most) {}

  // The tree and what the parse holds beside it while it builds the tree: the lengths noted here,
  // with no room to spare, and the tokenizer's two buffers (each as large as the longest token
  // needed, with room to grow).
  std::size_t bytes() const {
    return tree_ + block_bytes(lengths.size() * sizeof(std::uint32_t)) + 2 * string_bytes(token_room_);
  }

  bool null() { return value(0); }
  bool boolean(bool) { return value(0); }
  bool number_integer(nj::number_integer_t) { return value(0); }
  bool number_unsigned(nj::number_unsigned_t) { return value(0); }
  bool number_float(nj::number_float_t, const nj::string_t& text) {
    note_token(text);
    return value(block_bytes(sizeof(Real)) + string_bytes(text.size()));
  }
  bool string(nj::string_t& s) {
    note_token(s);
    return value(string_bytes(s.size()));
  }
  bool key(nj::string_t& k) {
    note_token(k);
    tree_ += string_bytes(k.size());
    return within();
  }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

 private:
  struct Open {
    bool object;
    std::size_t index = kNoValue;  // into lengths
  };
  static constexpr std::size_t kNoValue = std::numeric_limits<std::size_t>::max();
  std::size_t most_;
  std::size_t tree_ = 0;
  std::size_t token_room_ = 0;
  std::vector<Open> open_;

  void note_token(const std::string& token) { token_room_ = std::max(token_room_, token.capacity()); }

  // A value takes a place in the list that holds it, and what it holds beyond that place.
  bool value(std::size_t beyond) {
    if (open_.empty()) {
      tree_ += sizeof(Value);
    } else {
      Open& list = open_.back();
      if (list.index == kNoValue) {
        list.index = lengths.size();
        lengths.push_back(0);
      }
      std::uint32_t& length = lengths[list.index];
      if (length == std::numeric_limits<std::uint32_t>::max()) return fail(kTooMuch);
      ++length;
      tree_ += list.object ? sizeof(Member) : sizeof(Value);
    }
    tree_ += beyond;
    return within();
  }

  bool open(bool object) {
    if (open_.size() >= static_cast<std::size_t>(kMaxDepth)) return fail(kTooDeep);
    if (!value(0)) return false;
    open_.push_back({object});
    return within();
  }

  // A list of any length is one block of the heap.
  bool close() {
    if (open_.back().index != kNoValue) tree_ += kBlockShare;
    open_.pop_back();
    return within();
  }

  bool within() {
    if (bytes() > most_) return fail(kTooMuch);
    return may_go_on();
  }
};

// Builds our Value from the library's tokenizer events. The library checks the grammar, the UTF-8
// of strings and number syntax; we keep what it would fold away (repeated keys, number forms).
// Given the lengths that a bounded parse measured, it makes each list and string at its exact
// size, so that the tree is what was measured.
class Builder : public Events {
 public:
  Value root;

  Builder(const Bound* bound, const std::vector<std::uint32_t>* lengths) : Events(bound), lengths_(lengths) {}

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(nj::number_integer_t i) { return put(Value(static_cast<std::int64_t>(i))); }
  bool number_unsigned(nj::number_unsigned_t u) { return put(Value(static_cast<std::uint64_t>(u))); }
  bool number_float(nj::number_float_t d, const nj::string_t& text) { return put(Value(Real{d, text})); }
  bool string(nj::string_t& s) { return put(Value(take(s))); }
  bool key(nj::string_t& k) {
    pending_key_ = take(k);
    return true;
  }
  bool start_object(std::size_t) { return open(Value(Object{})); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value(Array{})); }
  bool end_array() { return close(); }

 private:
  const std::vector<std::uint32_t>* lengths_;
  std::size_t next_list_ = 0;
  std::vector<Value*> stack_;
  std::string pending_key_;

  // A list about to take its first value takes room for all it will hold, where that was measured.
  template <class List>
  void reserve(List& list) {
    if (lengths_) list.reserve((*lengths_)[next_list_++]);
  }

  // The tokenizer's text: taken whole where nothing was measured, else copied at its exact size.
  std::string take(std::string& token) const { return lengths_ ? std::string(token) : std::move(token); }

  Value* put_into_parent(Value v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      Array& list = parent.as_array();
      if (list.empty()) reserve(list);
      list.push_back(std::move(v));
      return &list.back();
    }
    Object& members = parent.as_object();
    if (members.empty()) reserve(members);
    members.emplace_back(std::move(pending_key_), std::move(v));
    return &members.back().second;
  }

  bool put(Value v) {
    put_into_parent(std::move(v));
    return may_go_on();
  }

  bool open(Value v) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) return fail(kTooDeep);
    stack_.push_back(put_into_parent(std::move(v)));
    return may_go_on();
  }

  bool close() {
    stack_.pop_back();
    return true;
  }
};

// Turns the library's "[json.exception.parse_error.101] parse error at line 1, column 5: ..." into
// a plain message; the line and column stay.
std::string tidy(std::string message) {
  if (message.rfind("[json.exception.", 0) == 0) {
    auto close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  return message;
}

// Reads the text through `events`: nothing, or the English error with its line and column.
template <class Handler>
Expected<void, std::string> read_through(std::string_view text, Handler& events) {
  // The library reads a NUL byte as the end of the input (so "{}\0junk" would pass) and skips a
  // leading byte-order mark. Neither belongs in JSON text: a NUL inside a string must be escaped.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    Position p = position_of(text, nul + 1);
    return std::unexpected("invalid JSON at line " + std::to_string(p.line) + " column " + std::to_string(p.column) +
                           ": a NUL byte is not allowed");
  }
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected("invalid JSON at line 1 column 1: a byte-order mark is not allowed");
  }
  bool ok = false;
  try {
    ok = nj::sax_parse(text.begin(), text.end(), &events, nj::input_format_t::json, true, false);
  } catch (const std::exception& ex) {
    return std::unexpected(tidy(ex.what()));
  }
  if (ok) return {};
  if (events.error.empty()) {
    Position p = position_of(text, text.size());
    return std::unexpected("invalid JSON at line " + std::to_string(p.line) + " column " + std::to_string(p.column));
  }
  return std::unexpected(tidy(events.error));
}

}  // namespace

std::size_t most_tree_bytes(std::size_t text_bytes) {
  return kTreeBytesAllowance + kTreeBytesPerTextByte * text_bytes;
}

Expected<Value, std::string> parse(std::string_view text, const Bound* bound) {
  std::vector<std::uint32_t> lengths;
  if (bound) {
    Measure measure(bound, most_tree_bytes(text.size()));
    if (auto r = read_through(text, measure); !r) return std::unexpected(std::move(r.error()));
    lengths = std::move(measure.lengths);
    lengths.shrink_to_fit();
  }
  Builder builder(bound, bound ? &lengths : nullptr);
  if (auto r = read_through(text, builder); !r) return std::unexpected(std::move(r.error()));
  return std::move(builder.root);
}

Expected<std::size_t, std::string> tree_bytes(std::string_view text) {
  Measure measure(nullptr, std::numeric_limits<std::size_t>::max());
  if (auto r = read_through(text, measure); !r) return std::unexpected(std::move(r.error()));
  return measure.bytes();
}

}  // namespace harvo::json
