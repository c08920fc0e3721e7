#pragma once

// Positions of records by id, for the planners' inner loops: a sorted vector searched by halving,
// which beats a hash map at the sizes of one store (tens of staff and patterns).

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace harvo::model {

template <class V>
using IdIndex = std::vector<std::pair<std::int64_t, V>>;

// Each record's position by its id; the first of equal ids wins, as a search in list order would
// find it.
template <class T>
IdIndex<std::uint32_t> index_by_id(const std::vector<T>& items, auto id_of) {
  IdIndex<std::uint32_t> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(id_of(items[i]), static_cast<std::uint32_t>(i));
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
  out.erase(std::unique(out.begin(), out.end(), [](auto& a, auto& b) { return a.first == b.first; }), out.end());
  return out;
}

// The value stored for an id in a sorted index, or null.
template <class V>
const V* find_by_id(const IdIndex<V>& index, std::int64_t id) {
  auto it = std::lower_bound(index.begin(), index.end(), id, [](auto& e, std::int64_t v) { return e.first < v; });
  if (it == index.end() || it->first != id) return nullptr;
  return &it->second;
}

}  // namespace harvo::model
