#pragma once

// Writing a record's members one by one: the key, then the value by its own writer (found by
// argument-dependent lookup, so records nest).

#include <string_view>

#include "json/parse.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "json/write_values.hpp"

namespace harvo::json {

template <class T>
Writer& member(Writer& w, std::string_view key, const T& v) {
  w.key(key);
  write(w, v);
  return w;
}

// A record as a generic value with the same keys, in the same order, and value kinds as its text
// form (an absent value becomes null). Our own compact text always parses back.
template <class T>
Value to_value(const T& record) {
  auto v = parse(to_json_text(record));
  return v ? std::move(*v) : Value();
}

}  // namespace harvo::json
