#include "json/parse.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace harvo::json {
namespace {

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

std::size_t heap_bytes(const std::string& s) {
  static const std::size_t in_place = std::string().capacity();
  return s.capacity() > in_place ? s.capacity() + 1 + kBlockShare : 0;
}

thread_local const Bounded* innermost = nullptr;

// How often a bounded parse asks whether to stop: rarely enough to cost nothing, often enough
// that a stop is met within a fraction of a millisecond.
constexpr std::size_t kEventsBetweenStops = 4096;

// Builds our Value from the library's tokenizer events. The library checks the grammar, the UTF-8
// of strings and number syntax; we keep what it would fold away (repeated keys, number forms).
// Under a Bounded it counts the bytes the tree holds as it grows.
class Builder {
 public:
  using nj = nlohmann::json;
  std::string error;
  Value root;

  Builder(const Bounded* bounds, std::size_t text_bytes)
      : bounds_(bounds), most_bytes_(kTreeBytesAllowance + kTreeBytesPerTextByte * text_bytes) {}

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(nj::number_integer_t i) { return put(Value(static_cast<std::int64_t>(i))); }
  bool number_unsigned(nj::number_unsigned_t u) { return put(Value(static_cast<std::uint64_t>(u))); }
  bool number_float(nj::number_float_t d, const nj::string_t& text) {
    Real r{d, text};
    held_ += heap_bytes(r.text);
    return put(Value(std::move(r)));
  }
  bool string(nj::string_t& s) {
    held_ += heap_bytes(s);
    return put(Value(std::move(s)));
  }
  bool binary(nj::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Value(Object{})); }
  bool key(nj::string_t& k) {
    pending_key_ = std::move(k);
    held_ += heap_bytes(pending_key_);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value(Array{})); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (error.empty()) error = ex.what();
    return false;
  }

 private:
  const Bounded* bounds_;
  std::size_t most_bytes_;
  std::size_t held_ = 0;
  std::size_t events_ = 0;
  std::vector<Value*> stack_;
  std::string pending_key_;

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  // Adds one element to a list of the tree, counting what the list holds then. A full list moves
  // into a block twice its size (the library's growth) while its old block still lives: that peak
  // is judged before the new block is taken.
  template <class List, class... Args>
  bool add(List& list, Args&&... args) {
    constexpr std::size_t each = sizeof(typename List::value_type);
    const std::size_t before = list.capacity();
    if (list.size() == before) {
      const std::size_t block = (before == 0 ? 1 : 2 * before) * each + kBlockShare;
      if (bounds_ && held_ + block > most_bytes_) return too_much();
    }
    list.emplace_back(std::forward<Args>(args)...);
    const std::size_t after = list.capacity();
    if (after != before) held_ = held_ + after * each + kBlockShare - (before == 0 ? 0 : before * each + kBlockShare);
    return true;
  }

  bool too_much() { return fail("the text holds more values than a document of its length"); }

  // Where the new value went, or null when the tree may not grow by it.
  Value* put_into_parent(Value v) {
    if (stack_.empty()) {
      held_ += sizeof(Value);
      root = std::move(v);
      return &root;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      Array& list = parent.as_array();
      if (!add(list, std::move(v))) return nullptr;
      return &list.back();
    }
    Object& members = parent.as_object();
    if (!add(members, std::move(pending_key_), std::move(v))) return nullptr;
    return &members.back().second;
  }

  // Whether the parse may go on after the tree has grown.
  bool within_bounds() {
    if (!bounds_) return true;
    if (held_ > most_bytes_) return too_much();
    if (++events_ % kEventsBetweenStops == 0 && bounds_->stopped()) return fail("reading was stopped");
    return true;
  }

  bool put(Value v) { return put_into_parent(std::move(v)) && within_bounds(); }

  bool open(Value v) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) return fail("recursion limit exceeded");
    Value* opened = put_into_parent(std::move(v));
    if (!opened) return false;
    stack_.push_back(opened);
    return within_bounds();
  }

  // A bounded parse gives each list back the slack of its growth once it is whole, so that the
  // tree holds what its values need: a long list of short values in a genuine document then costs
  // what its values do, not up to twice that.
  bool close() {
    if (bounds_) {
      Value& closed = *stack_.back();
      if (closed.is_array()) {
        held_ -= shrunk(closed.as_array());
      } else {
        held_ -= shrunk(closed.as_object());
      }
    }
    stack_.pop_back();
    return true;
  }

  // The bytes a list gives back once its capacity is its size.
  template <class List>
  static std::size_t shrunk(List& list) {
    const std::size_t before = list.capacity();
    if (list.size() == before) return 0;
    list.shrink_to_fit();
    constexpr std::size_t each = sizeof(typename List::value_type);
    const std::size_t after = list.capacity();
    return (before - after) * each + (after == 0 ? kBlockShare : 0);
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

}  // namespace

Bounded::Bounded(std::function<bool()> stop) : outer_(innermost), stop_(std::move(stop)) { innermost = this; }

Bounded::~Bounded() { innermost = outer_; }

const Bounded* Bounded::current() { return innermost; }

Expected<Value, std::string> parse(std::string_view text) {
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
  Builder builder(Bounded::current(), text.size());
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true,
                                   false);
  } catch (const std::exception& ex) {
    return std::unexpected(tidy(ex.what()));
  }
  if (!ok) {
    if (builder.error.empty()) {
      Position p = position_of(text, text.size());
      return std::unexpected("invalid JSON at line " + std::to_string(p.line) + " column " +
                             std::to_string(p.column));
    }
    return std::unexpected(tidy(builder.error));
  }
  return std::move(builder.root);
}

}  // namespace harvo::json
