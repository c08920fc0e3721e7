#pragma once

// Reading a company record from a value taken out of a command's payload. The payload is a plain
// JSON value, so a key given twice counts once with its last value; every other rule is the one
// of the stored document.

#include "json/last_key_wins.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace harvo::company {

template <class T>
json::ReadResult read_payload_value(const json::Value& v, T& out) {
  using json::read;
  return read(json::last_key_wins(v), out);
}

}  // namespace harvo::company
