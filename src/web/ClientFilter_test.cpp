#include "web/ClientFilter.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(ClientFilterTest, FilterDecidesByItsRanges) {
  static const struct {
    const char* filter;
    const char* client;
    bool admitted;
  } kCases[] = {
      {"", "10.1.2.3", true},
      {"   ", "10.1.2.3", true},
      {"10.0.0.1-10.0.0.255", "10.0.0.7", true},
      {"10.0.0.1-10.0.0.255", "10.0.1.7", false},
      {"10.0.0.1-10.0.0.255", "10.0.0.1", true},
      {"10.0.0.1-10.0.0.255", "10.0.0.255", true},
      {"10.0.0.1-10.0.0.255", "10.0.0.0", false},
      {" 10.0.0.1 - 10.0.0.255 ", "10.0.0.7", true},
      // 127.0.0.1 is always admitted, whatever the list says.
      {"10.0.0.1-10.0.0.1", "127.0.0.1", true},
      {"garbage", "127.0.0.1", true},
      {"10.0.0.1-10.0.0.1", "127.0.0.2", false},
      // A broken item refuses every client that an earlier item did not admit.
      {"garbage,10.0.0.1-10.0.0.255", "10.0.0.7", false},
      {"10.0.0.1-10.0.0.255,garbage", "10.0.0.7", true},
      {"10.0.0.1-10.0.0.255,garbage", "10.0.1.7", false},
      {"10.0.0.9-10.0.0.1,10.0.0.1-10.0.0.255", "10.0.0.7", false},
      // A trailing comma: the empty last item refuses those that no earlier range admitted.
      {"10.0.0.1-10.0.0.255,", "10.0.0.7", true},
      {"10.0.0.1-10.0.0.255,", "10.0.1.7", false},
      // Empty items before the last are skipped.
      {",,10.0.0.1-10.0.0.255", "10.0.0.7", true},
      {"192.168.1.1-192.168.1.9,10.0.0.1-10.0.0.255", "10.0.0.7", true},
      {"10.0.0.1-10.0.0.256", "10.0.0.7", false},
      {"10.0.0.1", "10.0.0.1", false},
      {"0.0.0.0-255.255.255.255", "255.255.255.255", true},
      {"10.0.0.1-10.0.0.255", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.filter) + " / " + c.client);
    EXPECT_EQ(IsClientAdmitted(c.client, c.filter), c.admitted);
  }
}

TEST(ClientFilterTest, DottedQuadsAndRanges) {
  static const struct {
    const char* text;
    uint32_t number;
  } kQuads[] = {
      {"10.0.0.7", 0x0A000007}, {"255.255.255.255", 0xFFFFFFFF}, {"1.2.3", 0},
      {"1.2.3.4.5", 0},         {"1..3.4", 0},                   {"1.2.3.a", 0},
      {"1.2.3.256", 0},         {" 1.2.3.4", 0},                 {"0001.2.3.4", 0},
      {"", 0},
  };
  for (const auto& c : kQuads) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DottedQuadToNumber(c.text), c.number);
  }
  TString from;
  TString to;
  EXPECT_TRUE(ParseIpRange("  10.0.0.1 -  10.0.0.9 ", from, to));
  EXPECT_EQ(from.Str(), "10.0.0.1");
  EXPECT_EQ(to.Str(), "10.0.0.9");
  EXPECT_TRUE(ParseIpRange("10.0.0.1-10.0.0.1", from, to));
  EXPECT_FALSE(ParseIpRange("10.0.0.9-10.0.0.1", from, to));
  EXPECT_FALSE(ParseIpRange("10.0.0.1", from, to));
  EXPECT_FALSE(ParseIpRange("10.0.0.1-10.0.0.2-10.0.0.3", from, to));
}

}  // namespace
}  // namespace ov
