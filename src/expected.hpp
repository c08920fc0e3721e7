#pragma once

// The type of every result-or-error in this program: std::expected, except that a caller who
// drops one gets a compiler warning (libstdc++ 12 does not mark std::expected itself). A drop
// that is meant is written `(void)call(...);` with the reason beside it.

#include <expected>
#include <type_traits>

namespace harvo {

template <class T, class E>
class [[nodiscard]] Expected : public std::expected<T, E> {
  using Base = std::expected<T, E>;

 public:
  using Base::Base;
  using Base::operator=;

  // Compared as the standard type: on the derived type its own comparisons would tie with the
  // reversed forms that C++20 adds, and the call would be ambiguous.
  template <class U, class G>
  friend constexpr bool operator==(const Expected& x, const Expected<U, G>& y) {
    return static_cast<const Base&>(x) == static_cast<const std::expected<U, G>&>(y);
  }
  template <class G>
  friend constexpr bool operator==(const Expected& x, const std::unexpected<G>& e) {
    return static_cast<const Base&>(x) == e;
  }
  template <class U>
    requires(!std::is_void_v<T>)
  friend constexpr bool operator==(const Expected& x, const U& v) {
    return static_cast<const Base&>(x) == v;
  }
};

}  // namespace harvo
