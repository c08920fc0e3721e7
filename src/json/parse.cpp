#include "json/parse.hpp"

#include <nlohmann/json.hpp>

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

// Builds our Value from the library's tokenizer events. The library checks the grammar, the UTF-8
// of strings and number syntax; we keep what it would fold away (repeated keys, number forms).
class Builder {
 public:
  using nj = nlohmann::json;
  std::string error;
  Value root;

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(nj::number_integer_t i) { return put(Value(static_cast<std::int64_t>(i))); }
  bool number_unsigned(nj::number_unsigned_t u) { return put(Value(static_cast<std::uint64_t>(u))); }
  bool number_float(nj::number_float_t d, const nj::string_t& text) { return put(Value(Real{d, text})); }
  bool string(nj::string_t& s) { return put(Value(std::move(s))); }
  bool binary(nj::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Value(Object{})); }
  bool key(nj::string_t& k) {
    pending_key_ = std::move(k);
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
  std::vector<Value*> stack_;
  std::string pending_key_;

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  Value* put_into_parent(Value v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      parent.as_array().push_back(std::move(v));
      return &parent.as_array().back();
    }
    parent.as_object().emplace_back(std::move(pending_key_), std::move(v));
    return &parent.as_object().back().second;
  }

  bool put(Value v) {
    put_into_parent(std::move(v));
    return true;
  }

  bool open(Value v) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) return fail("recursion limit exceeded");
    stack_.push_back(put_into_parent(std::move(v)));
    return true;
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

}  // namespace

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
  Builder builder;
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
