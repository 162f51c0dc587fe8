#include "foundation/HttpDate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

TEST(HttpDateTest, HttpDates) {
  constexpr std::time_t k1994 = 784111777;  // 1994-11-06 08:49:37 UTC
  constexpr std::time_t kNow = 1796601600;  // 2026-12-07 00:00:00 UTC
  static const struct {
    const char* text;
    std::optional<std::time_t> value;
  } kCases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", k1994},
      {"Sun Nov  6 08:49:37 1994", k1994},
      {"Sun Nov 6 08:49:37 1994 ", k1994},
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},  // the dash form stays invalid
      {"Sun, 06 Nov 94 08:49:37 GMT", k1994},            // 2094 is more than 50 years ahead
      {"Sun, 06 Nov 26 08:49:37 GMT", 1793954977},       // 2026-11-06
      {"Sat, 06 Nov 76 08:49:37 GMT", 3371878177},       // 2076: exactly 50 years ahead
      {"Sun, 06 NOV 1994 08:49:37 GMT", k1994},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2000 12:00:00 GMT", 951825600},
      {"Wed, 30 Feb 2000 12:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
      {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 November 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Xyz 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49 GMT", std::nullopt},
      {"Sun, 6x Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 -8:49:37 GMT", std::nullopt},
      {"", std::nullopt},
      {"Sun,", std::nullopt},
      {",,,,", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHttpDate(TString(c.text), kNow), c.value);
  }
}

TEST(HttpDateTest, HttpDateUsesTheClock) {
  EXPECT_EQ(ParseHttpDate(TString("Sun, 06 Nov 1994 08:49:37 GMT")), 784111777);
}

}  // namespace
}  // namespace ov
