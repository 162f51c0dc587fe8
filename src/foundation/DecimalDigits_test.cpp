#include "foundation/DecimalDigits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace ov {
namespace {

template <typename T>
std::string Written(T value) {
  char digits[kDecimalRoom];
  return std::string(digits, WriteDecimal(digits, value));
}

template <typename T>
std::string ToChars(T value) {
  char digits[kDecimalRoom];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Every number up to 20,000 (each length the table writes, and past it) and the edges of
// every width, signed and unsigned, as std::to_chars writes them.
TEST(DecimalDigitsTest, WritesWhatToCharsWrites) {
  for (int64_t v = -20000; v <= 20000; ++v) {
    ASSERT_EQ(Written(v), ToChars(v)) << v;
    ASSERT_EQ(Written(static_cast<int>(v)), ToChars(static_cast<int>(v))) << v;
    if (v >= 0) ASSERT_EQ(Written(static_cast<uint32_t>(v)), ToChars(static_cast<uint32_t>(v)));
  }
  EXPECT_EQ(Written(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(Written(std::numeric_limits<int32_t>::max()), "2147483647");
  EXPECT_EQ(Written(std::numeric_limits<uint32_t>::max()), "4294967295");
  EXPECT_EQ(Written(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Written(std::numeric_limits<int64_t>::max()), "9223372036854775807");
  EXPECT_EQ(Written(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(Written(static_cast<long long>(-1)), "-1");
  EXPECT_EQ(Written(0u), "0");
}

}  // namespace
}  // namespace ov
