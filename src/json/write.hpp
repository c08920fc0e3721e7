#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace harvo::json {

// Shortest text that reads back as the same double; non-finite values have no JSON form and are
// written as null by the writers.
std::string format_double(double d);

// Shortest text that reads back as the same double, always marked as a real: a decimal point or
// an exponent (1000.0, 0.5, 0.00001, 1e-7, 1e16, 1.5e300), digits laid out as in the stored
// documents of company mode; non-finite values become null.
std::string format_real(double d);

// Compact JSON writing with no whitespace. Strings escape only the quotation mark, the reverse
// solidus and the control characters below U+0020; everything else stays as UTF-8 (bytes that are
// no valid UTF-8 become U+FFFD so the output is always valid JSON).
class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
  Writer& null();
  Writer& value(bool b);
  Writer& value(std::int64_t i);
  Writer& value(std::uint64_t u);
  Writer& value(int i) { return value(static_cast<std::int64_t>(i)); }
  Writer& value(unsigned u) { return value(static_cast<std::uint64_t>(u)); }
  Writer& value(double d);
  // A double in the format_real form.
  Writer& real(double d);
  Writer& value(std::string_view s);
  Writer& value(const char* s) { return value(std::string_view(s)); }
  Writer& value(const std::string& s) { return value(std::string_view(s)); }
  Writer& value(const Value& v);
  // Inserts text that is already JSON.
  Writer& raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();
  std::string out_;
  bool need_comma_ = false;
};

void append_string(std::string& out, std::string_view s);

// A whole value as compact JSON; object members in their stored order.
std::string to_text(const Value& v);

}  // namespace harvo::json
