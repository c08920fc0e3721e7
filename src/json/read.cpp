/*
 * Reads parsed values into C++ integers, reals, booleans, strings and records, answering each
 * fault with an English message built on describe(). All integer widths share one range-checking
 * template. RecordReader reads an array-form record at once, field by field as the field methods
 * are called, and stops at the first error. An object-form record is only noted as slots and read
 * in finish(). So finish() must come after every field call, and no field's target is written
 * before it.
 */
#include "json/read.hpp"

#include <limits>

namespace harvo::json {

std::string invalid_type(const Value& v, std::string_view expected) {
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

std::string invalid_value(const Value& v, std::string_view expected) {
  return "invalid value: " + describe(v) + ", expected " + std::string(expected);
}

namespace {

template <class Int>
ReadResult read_integer(const Value& v, Int& out, std::string_view name) {
  // -1 into u8 fails the first test, and 300 fails the second because 300 > 255. Only positive
  // values are compared as uint64, so a u64 maximum never goes through int64.
  if (auto i = v.if_int64()) {
    if (*i < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
        (*i > 0 && static_cast<std::uint64_t>(*i) > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))) {
      return std::unexpected(invalid_value(v, name));
    }
    out = static_cast<Int>(*i);
    return {};
  }
  // The Value constructor keeps a uint64 only above the int64 range, so this branch fails every
  // target except u64.
  if (auto u = v.if_uint64()) {
    if (*u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      return std::unexpected(invalid_value(v, name));
    }
    out = static_cast<Int>(*u);
    return {};
  }
  return std::unexpected(invalid_type(v, name));
}

}  // namespace

ReadResult read(const Value& v, std::int64_t& out) { return read_integer(v, out, "i64"); }
ReadResult read(const Value& v, std::int32_t& out) { return read_integer(v, out, "i32"); }
ReadResult read(const Value& v, std::uint8_t& out) { return read_integer(v, out, "u8"); }
ReadResult read(const Value& v, std::uint32_t& out) { return read_integer(v, out, "u32"); }
ReadResult read(const Value& v, std::uint64_t& out) { return read_integer(v, out, "u64"); }

ReadResult read(const Value& v, double& out) {
  // Every number kind is accepted: integers are converted by as_double.
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
  out = v.as_double();
  return {};
}

ReadResult read(const Value& v, bool& out) {
  if (!v.is_bool()) return std::unexpected(invalid_type(v, "a boolean"));
  out = v.as_bool();
  return {};
}

ReadResult read(const Value& v, std::string& out) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  out = v.as_string();
  return {};
}

ReadResult read(const Value& v, Value& out) {
  out = v;
  return {};
}

RecordReader::RecordReader(const Value& v, std::string_view record, std::size_t field_count)
    : value_(v), record_(record), field_count_(field_count) {
  // The error is kept and every later field call returns early, so finish() reports it.
  if (!v.is_object() && !v.is_array()) error_ = invalid_type(v, "struct " + record_);
  if (v.is_object()) slots_.reserve(field_count);
}

const Value* RecordReader::element(Mode mode) {
  std::size_t index = position_++;
  const Array& a = value_.as_array();
  if (index < a.size()) return &a[index];
  // Position still advances, so once the array has ended, each later required or nullable field
  // fails here. For example, [1] read as three fields whose second is defaulted fails at the
  // third: "invalid length 1, expected struct R with 3 elements".
  if (mode != Mode::defaulted) {
    error_ = "invalid length " + std::to_string(a.size()) + ", expected struct " + record_ + " with " +
             std::to_string(field_count_) + " elements";
  }
  return nullptr;
}

ReadResult RecordReader::finish() {
  if (error_) return std::unexpected(*error_);
  if (value_.is_array()) {
    if (value_.as_array().size() > field_count_) {
      return std::unexpected("invalid length " + std::to_string(value_.as_array().size()) +
                             ", expected fewer elements in array");
    }
    return {};
  }
  // seen runs in step with slots. A member matching no slot is skipped. A repeated key is refused
  // before its second value is read, and a bad value returns at once, so faults come in member
  // order.
  std::vector<bool> seen(slots_.size(), false);
  for (const auto& [key, v] : value_.as_object()) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].key != key) continue;
      if (seen[i]) return std::unexpected("duplicate field `" + key + "`");
      seen[i] = true;
      if (auto r = slots_[i].read(v); !r) return r;
      break;
    }
  }
  // Missing required fields are checked only after all members, in declared order.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!seen[i] && slots_[i].mode == Mode::required) {
      return std::unexpected("missing field `" + std::string(slots_[i].key) + "`");
    }
  }
  return {};
}

}  // namespace harvo::json
