#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace harvo::json {

class Value;

using Array = std::vector<Value>;
// Members keep their order and every occurrence of a key, so a reader can refuse a repeated key
// and a writer can keep the order it was given.
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

struct Null {
  bool operator==(const Null&) const = default;
};

// A number as the text carried it: integers keep their exact value; anything with a fraction or an
// exponent, or beyond the 64-bit range, is a real and keeps its source text for error messages.
struct Real {
  double value = 0;
  std::string text;
  bool operator==(const Real& o) const { return value == o.value; }
};

// A Real in a block of its own. Numbers with a fraction are rare in our documents, while every
// value of a tree is as large as the largest kind it may hold: kept in place, a Real's text would
// make each of them a fifth larger.
class BoxedReal {
 public:
  explicit BoxedReal(Real r) : real_(std::make_unique<Real>(std::move(r))) {}
  BoxedReal(const BoxedReal& o) : real_(std::make_unique<Real>(*o.real_)) {}
  BoxedReal(BoxedReal&&) noexcept = default;
  BoxedReal& operator=(const BoxedReal& o) {
    real_ = std::make_unique<Real>(*o.real_);
    return *this;
  }
  BoxedReal& operator=(BoxedReal&&) noexcept = default;
  ~BoxedReal() = default;

  const Real& operator*() const { return *real_; }
  bool operator==(const BoxedReal& o) const { return *real_ == *o.real_; }

 private:
  std::unique_ptr<Real> real_;
};

class Value {
 public:
  using Storage = std::variant<Null, bool, std::int64_t, std::uint64_t, BoxedReal, std::string, Array, Object>;

  Value() = default;
  Value(Null) {}
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(std::uint64_t u);
  Value(double d);
  Value(Real r) : v_(BoxedReal(std::move(r))) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<Null>(v_); }
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_string() const { return std::holds_alternative<std::string>(v_); }
  bool is_array() const { return std::holds_alternative<Array>(v_); }
  bool is_object() const { return std::holds_alternative<Object>(v_); }
  bool is_real() const { return std::holds_alternative<BoxedReal>(v_); }
  // An integer written without fraction or exponent (signed, or unsigned above the signed range).
  bool is_integer() const {
    return std::holds_alternative<std::int64_t>(v_) || std::holds_alternative<std::uint64_t>(v_);
  }
  bool is_number() const { return is_integer() || is_real(); }

  bool as_bool() const { return std::get<bool>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }
  const Real& as_real() const { return *std::get<BoxedReal>(v_); }
  const std::int64_t* if_int64() const { return std::get_if<std::int64_t>(&v_); }
  const std::uint64_t* if_uint64() const { return std::get_if<std::uint64_t>(&v_); }
  // Any number as a double (for rates and other real-valued settings).
  double as_double() const;

  // The last member with this key, or null when there is none (or this is no object).
  const Value* find(std::string_view key) const;
  // Appends a member (keeps earlier ones); for building replies.
  Value& set(std::string key, Value v);

  const Storage& storage() const { return v_; }
  bool operator==(const Value& o) const = default;

 private:
  Storage v_;
};

// The value with the members of every object, at any depth, in ascending byte order of their keys
// (members with equal keys keep their order). Replies built as generic values use this order.
Value sorted_by_key(Value v);

// A short English description of a value's type for reader messages, e.g. `integer `5``.
std::string describe(const Value& v);

}  // namespace harvo::json
