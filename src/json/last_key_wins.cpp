#include "json/last_key_wins.hpp"

#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace harvo::json {

Value last_key_wins(Value v) {
  if (v.is_array()) {
    for (Value& e : v.as_array()) e = last_key_wins(std::move(e));
    return v;
  }
  if (!v.is_object()) return v;
  Object folded;
  std::unordered_map<std::string_view, std::size_t> index;
  Object& members = v.as_object();
  folded.reserve(members.size());
  for (Member& m : members) {
    // Keys are viewed in `members`, which is not moved from until the loop ends.
    auto [it, fresh] = index.try_emplace(m.first, folded.size());
    if (fresh) {
      folded.emplace_back(m.first, last_key_wins(std::move(m.second)));
    } else {
      folded[it->second].second = last_key_wins(std::move(m.second));
    }
  }
  return Value(std::move(folded));
}

}  // namespace harvo::json
