#pragma once

// Strict reading of JSON values into plain C++ values and records. Every reader answers with the
// first fault as an English description (the command interface wraps it into its argument text).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::json {

using ReadResult = Expected<void, std::string>;

std::string invalid_type(const Value& v, std::string_view expected);
std::string invalid_value(const Value& v, std::string_view expected);

ReadResult read(const Value& v, std::int64_t& out);
ReadResult read(const Value& v, std::int32_t& out);
ReadResult read(const Value& v, std::uint8_t& out);
ReadResult read(const Value& v, std::uint32_t& out);
ReadResult read(const Value& v, std::uint64_t& out);
ReadResult read(const Value& v, double& out);
ReadResult read(const Value& v, bool& out);
ReadResult read(const Value& v, std::string& out);
ReadResult read(const Value& v, Value& out);

template <class T>
ReadResult read(const Value& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T inner{};
  if (auto r = read(v, inner); !r) return r;
  out = std::move(inner);
  return {};
}

template <class T>
ReadResult read(const Value& v, std::vector<T>& out) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  out.clear();
  out.reserve(v.as_array().size());
  for (const Value& e : v.as_array()) {
    T item{};
    if (auto r = read(e, item); !r) return r;
    out.push_back(std::move(item));
  }
  return {};
}

// Reads one record given as an object (keys in any order, unknown keys skipped, a repeated key of
// the record refused) or as an array (fields by position in declared order). Call the field
// methods in declared order, then finish().
//
// Field modes: `required` must be present in both forms; `nullable` may be missing from the object
// form (the target keeps its initial value, normally null) but needs its element in the array
// form; `defaulted` may be missing from both (the array may end before it). A missing field leaves
// its target untouched, so the caller sets defaults before reading.
//
// The object form reports faults the way a streaming reader meets them: members in the order they
// stand (a field's bad value, or the second occurrence of a field), then the first required field
// that is missing, in declared order. The array form reads the elements in order and reports a
// short array at the first field without an element, a long one after all its fields.
class RecordReader {
 public:
  RecordReader(const Value& v, std::string_view record, std::size_t field_count);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  template <class T>
  RecordReader& required(std::string_view key, T& out) {
    return field(key, out, Mode::required);
  }
  template <class T>
  RecordReader& nullable(std::string_view key, T& out) {
    return field(key, out, Mode::nullable);
  }
  template <class T>
  RecordReader& defaulted(std::string_view key, T& out) {
    return field(key, out, Mode::defaulted);
  }

  ReadResult finish();

 private:
  enum class Mode { required, nullable, defaulted };

  struct Slot {
    std::string_view key;
    Mode mode;
    std::function<ReadResult(const Value&)> read;
  };

  // Array form: the element for the next field, or null when the array has ended before it; sets
  // the error for a field that cannot be left out.
  const Value* element(Mode mode);

  template <class T>
  RecordReader& field(std::string_view key, T& out, Mode mode) {
    if (error_) return *this;
    if (value_.is_object()) {
      slots_.push_back({key, mode, [&out](const Value& v) { return read(v, out); }});
      return *this;
    }
    const Value* v = element(mode);
    if (v && !error_) {
      if (auto r = read(*v, out); !r) error_ = r.error();
    }
    return *this;
  }

  const Value& value_;
  std::string record_;
  std::size_t field_count_;
  std::size_t position_ = 0;
  std::vector<Slot> slots_;
  std::optional<std::string> error_;
};

}  // namespace harvo::json
