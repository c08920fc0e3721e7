#pragma once

// Texts built to cost the most that a text of their length can, as a file from elsewhere may hold
// them in place of a document: values and nothing else, and objects nested as deep as a document
// may go. Each is exactly `length` bytes (JSON whitespace pads what is left), at least a few
// thousand.

#include <cstddef>
#include <string>

#include "json/parse.hpp"

namespace harvo::bench {

// `[0,0,…]`.
inline std::string zeros(std::size_t length) {
  std::string text(length, ' ');
  text.front() = '[';
  text.back() = ']';
  for (std::size_t i = 1; i + 1 < length; i += 2) text[i] = '0';
  for (std::size_t i = 2; i + 2 < length; i += 2) text[i] = ',';
  return text;
}

// `[{"a":{"a":…{"a":0}…}},…]`: each object in one block of its own, with no room to spare.
inline std::string nested_objects(std::size_t length) {
  const int levels = json::kMaxDepth - 1;  // inside the list
  std::string chain;
  for (int i = 0; i < levels; ++i) chain += R"({"a":)";
  chain += '0';
  chain.append(static_cast<std::size_t>(levels), '}');
  std::string text = "[";
  while (text.size() + 1 + chain.size() + 1 <= length) {
    if (text.size() > 1) text += ',';
    text += chain;
  }
  text.resize(length - 1, ' ');
  return text + "]";
}

}  // namespace harvo::bench
