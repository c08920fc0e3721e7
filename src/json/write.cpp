/*
 * Turns values into compact JSON text. format_double gives the shortest text that reads back as
 * the same double. format_real rearranges that shortest digit string so it always shows a decimal
 * point or an exponent. append_string quotes and escapes text and passes valid UTF-8 through.
 * Writer appends tokens to one string and places commas through a single need_comma_ flag, so
 * callers must issue begin, key, value and end calls in a well-formed order; it does not check
 * nesting. Writer::value(const Value&) and to_text walk a whole Value recursively through these
 * same calls.
 */
#include "json/write.hpp"

#include <charconv>
#include <cmath>

#include "text/utf8.hpp"

namespace harvo::json {

std::string format_double(double d) {
  // With no format argument, to_chars picks the shortest text, so a whole number such as 1000.0
  // comes out as 1000 with no point; use format_real where the value must read as a real.
  if (!std::isfinite(d)) return "null";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, end);
  return s;
}

std::string format_real(double d) {
  if (!std::isfinite(d)) return "null";
  // Zero is handled on its own so that negative zero keeps its sign.
  if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  // The shortest scientific text is split into its digits without the point and its exponent. For
  // example, 123.45 gives 1.2345e+02, so the digits are 12345 and the exponent is 2.
  std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // The value is 0.DIGITS x 10^point.
  const int length = static_cast<int>(digits.size());
  // The layout follows from point and last. 123.45 has point 3 and last -2, so the second branch
  // writes 123.45. 1000 has digits 1, point 4 and last 3, giving 1000.0. 0.00001 has point -4 and
  // gives 0.00001. 1e16 has point 17 and falls to the exponent form.
  const int point = exponent + 1;
  const int last = point - length;  // exponent of the last digit
  if (last >= 0 && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(last), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

void append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    // Plain ASCII that needs no escape goes over as one piece (most keys and values are such).
    std::size_t plain = i;
    while (plain < s.size()) {
      auto b = static_cast<unsigned char>(s[plain]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++plain;
    }
    if (plain != i) {
      out.append(s.data() + i, plain - i);
      i = plain;
      continue;
    }
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      char32_t cp = 0;
      // decode_utf8 reports how many bytes form one valid character. A result of 0 means the byte
      // starts no valid sequence, so only that one byte becomes U+FFFD and scanning resumes at the
      // next byte.
      std::size_t n = text::decode_utf8(s.substr(i), cp);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
}

// need_comma_ is true when an item was already written at the current level and no key is waiting
// for its value, so the next item needs a leading comma.
void Writer::separate() {
  if (need_comma_) out_.push_back(',');
  need_comma_ = true;
}

Writer& Writer::begin_object() {
  separate();
  out_.push_back('{');
  need_comma_ = false;
  return *this;
}
// Closing writes no separator of its own, then sets the flag so that a following sibling gets a
// comma.
Writer& Writer::end_object() {
  out_.push_back('}');
  need_comma_ = true;
  return *this;
}
Writer& Writer::begin_array() {
  separate();
  out_.push_back('[');
  need_comma_ = false;
  return *this;
}
Writer& Writer::end_array() {
  out_.push_back(']');
  need_comma_ = true;
  return *this;
}
// Clears the flag after the colon so the member's value gets no comma. For example, begin_object,
// key a, value 1, key b writes {"a":1,"b":
Writer& Writer::key(std::string_view k) {
  separate();
  append_string(out_, k);
  out_.push_back(':');
  need_comma_ = false;
  return *this;
}
Writer& Writer::null() {
  separate();
  out_ += "null";
  return *this;
}
Writer& Writer::value(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}
Writer& Writer::value(std::int64_t i) {
  separate();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, end);
  return *this;
}
Writer& Writer::value(std::uint64_t u) {
  separate();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, u);
  out_.append(buf, end);
  return *this;
}
Writer& Writer::value(double d) {
  separate();
  out_ += format_double(d);
  return *this;
}
Writer& Writer::real(double d) {
  separate();
  out_ += format_real(d);
  return *this;
}
Writer& Writer::value(std::string_view s) {
  separate();
  append_string(out_, s);
  return *this;
}
// The text is appended as given, so the caller must pass well-formed JSON for the output to stay
// well formed.
Writer& Writer::raw(std::string_view json) {
  separate();
  out_.append(json);
  return *this;
}

Writer& Writer::value(const Value& v) {
  struct Visit {
    Writer& w;
    void operator()(const Null&) { w.null(); }
    void operator()(bool b) { w.value(b); }
    void operator()(std::int64_t i) { w.value(i); }
    void operator()(std::uint64_t u) { w.value(u); }
    // A boxed real goes through value(double), which uses the format_double form rather than
    // real().
    void operator()(const BoxedReal& r) { w.value((*r).value); }
    void operator()(const std::string& s) { w.value(std::string_view(s)); }
    void operator()(const Array& a) {
      w.begin_array();
      for (const Value& e : a) w.value(e);
      w.end_array();
    }
    void operator()(const Object& o) {
      w.begin_object();
      for (const auto& [k, e] : o) {
        w.key(k);
        w.value(e);
      }
      w.end_object();
    }
  };
  std::visit(Visit{*this}, v.storage());
  return *this;
}

std::string to_text(const Value& v) {
  Writer w;
  w.value(v);
  return w.take();
}

}  // namespace harvo::json
