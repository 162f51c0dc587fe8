// Decimal digits of an integer written into a caller's buffer, as std::to_chars writes them,
// with numbers under 10,000 (the counts, ids, minutes and flags of a page's rows) from a
// table of digit pairs: a list page writes a dozen such numbers per row. Pure; thread-safe.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ov {

namespace decimal_detail {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* WriteUnsigned(char* out, uint64_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) {
    std::memcpy(out, kPairs + 2 * value, 2);
    return out + 2;
  }
  if (value < 1000) {
    *out = static_cast<char>('0' + value / 100);
    std::memcpy(out + 1, kPairs + 2 * (value % 100), 2);
    return out + 3;
  }
  if (value < 10000) {
    std::memcpy(out, kPairs + 2 * (value / 100), 2);
    std::memcpy(out + 2, kPairs + 2 * (value % 100), 2);
    return out + 4;
  }
  return std::to_chars(out, out + 20, value).ptr;
}

}  // namespace decimal_detail

// Room for any 64-bit value with its sign.
inline constexpr size_t kDecimalRoom = 21;

// Writes the digits of `value` (a leading "-" when negative) at `out` and returns the end.
// REQUIRES: kDecimalRoom bytes at out.
template <typename T>
char* WriteDecimal(char* out, T value) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  if constexpr (std::is_signed_v<T>) {
    if (value < 0) {
      *out = '-';
      // The magnitude in unsigned arithmetic: also right for the smallest value.
      return decimal_detail::WriteUnsigned(out + 1, uint64_t{0} - static_cast<uint64_t>(value));
    }
  }
  return decimal_detail::WriteUnsigned(out, static_cast<uint64_t>(value));
}

}  // namespace ov
