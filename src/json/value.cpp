/*
 * Defines the Value members and helpers that need more than one line: number construction, key
 * lookup, appending members, key sorting and the type descriptions used in reader messages.
 */
#include "json/value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/write.hpp"

namespace harvo::json {

Value::Value(std::uint64_t u) {
  // An unsigned value that fits int64 is stored as int64. So 5 built from either type compares
  // equal, and if_uint64 sees only values above 2^63-1.
  if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    v_ = static_cast<std::int64_t>(u);
  } else {
    v_ = u;
  }
}

// The text comes from format_double, so describe() can show the number.
Value::Value(double d) : v_(BoxedReal(Real{d, format_double(d)})) {}

double Value::as_double() const {
  if (auto i = if_int64()) return static_cast<double>(*i);
  if (auto u = if_uint64()) return static_cast<double>(*u);
  return as_real().value;
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& o = as_object();
  // Searching from the back returns the last occurrence of a repeated key.
  for (auto it = o.rbegin(); it != o.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

Value& Value::set(std::string key, Value v) {
  // A value that is not an object loses what it held and becomes an empty object.
  if (!is_object()) v_ = Object{};
  Object& o = as_object();
  o.emplace_back(std::move(key), std::move(v));
  return o.back().second;
}

Value sorted_by_key(Value v) {
  if (v.is_array()) {
    for (Value& e : v.as_array()) e = sorted_by_key(std::move(e));
  } else if (v.is_object()) {
    Object& o = v.as_object();
    for (Member& m : o) m.second = sorted_by_key(std::move(m.second));
    // Children are sorted first. The stable sort keeps members with equal keys in their given
    // order.
    std::stable_sort(o.begin(), o.end(), [](const Member& a, const Member& b) { return a.first < b.first; });
  }
  return v;
}

std::string describe(const Value& v) {
  struct Describe {
    std::string operator()(const Null&) const { return "null"; }
    std::string operator()(bool b) const { return std::string("boolean `") + (b ? "true" : "false") + "`"; }
    std::string operator()(std::int64_t i) const { return "integer `" + std::to_string(i) + "`"; }
    std::string operator()(std::uint64_t u) const { return "integer `" + std::to_string(u) + "`"; }
    // A real is described by its source text, not by its parsed value.
    std::string operator()(const BoxedReal& r) const { return "floating point `" + (*r).text + "`"; }
    std::string operator()(const std::string& s) const { return "string " + to_text(Value(s)); }
    std::string operator()(const Array&) const { return "sequence"; }
    std::string operator()(const Object&) const { return "map"; }
  };
  return std::visit(Describe{}, v.storage());
}

}  // namespace harvo::json
