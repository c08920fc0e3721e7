#pragma once

// Integer and money arithmetic that stops at the 64-bit limits instead of wrapping. Stored times,
// wages and fees are taken from the database as they are, so a single absurd value must give an
// absurd but bounded figure, never a wrapped negative one.

#include <cmath>
#include <cstdint>
#include <limits>

namespace harvo::legal {

inline constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMinI64 = std::numeric_limits<std::int64_t>::min();

inline std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMaxI64 : kMinI64;
  return r;
}

inline std::int64_t sat_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMaxI64 : kMinI64;
  return r;
}

inline std::int64_t sat_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kMinI64 : kMaxI64;
  return r;
}

// The nearest integer, halves away from zero; not a number gives 0 and anything beyond the range
// its limit.
inline std::int64_t round_money(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (r >= 9223372036854775808.0) return kMaxI64;
  if (r < -9223372036854775808.0) return kMinI64;
  return static_cast<std::int64_t>(r);
}

}  // namespace harvo::legal
