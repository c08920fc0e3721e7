#pragma once

#include <string>
#include <vector>

#include "json/value.hpp"

namespace harvo::company {

// The member names of a written record, in the order the text holds them.
inline std::vector<std::string> keys(const json::Value& v) {
  std::vector<std::string> out;
  for (const auto& [k, _] : v.as_object()) out.push_back(k);
  return out;
}

}  // namespace harvo::company
