#pragma once

// Writing any value as JSON text: numbers, text, optionals, lists and pairs here; records provide
// their own `write(json::Writer&, const Record&)`, found by argument-dependent lookup. A command's
// reply is written this way.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::json {

inline void write(Writer& w, std::int64_t v) { w.value(v); }
inline void write(Writer& w, std::int32_t v) { w.value(static_cast<std::int64_t>(v)); }
inline void write(Writer& w, std::uint32_t v) { w.value(static_cast<std::uint64_t>(v)); }
inline void write(Writer& w, std::uint64_t v) { w.value(v); }
inline void write(Writer& w, bool v) { w.value(v); }
inline void write(Writer& w, double v) { w.value(v); }
inline void write(Writer& w, const std::string& v) { w.value(v); }
inline void write(Writer& w, const Value& v) { w.value(v); }

template <class T>
void write(Writer& w, const std::optional<T>& v) {
  if (v) {
    write(w, *v);
  } else {
    w.null();
  }
}

template <class T>
void write(Writer& w, const std::vector<T>& list) {
  w.begin_array();
  for (const T& item : list) write(w, item);
  w.end_array();
}

template <class A, class B>
void write(Writer& w, const std::pair<A, B>& p) {
  w.begin_array();
  write(w, p.first);
  write(w, p.second);
  w.end_array();
}

template <class T>
std::string to_json_text(const T& v) {
  Writer w;
  write(w, v);
  return w.take();
}

}  // namespace harvo::json
