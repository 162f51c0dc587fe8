#include "clients/SnmpTrapDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/SnmpTrapDatagram.h"

namespace ov {
namespace {

const std::vector<uint32_t> kEnterprise = {1, 3, 6, 1, 4, 1, 8072, 2, 3};
const std::string kAgent("\x0a\x00\x00\x07", 4);

TEST(SnmpTrapDecodingTest, FillsEveryFieldOfAVersionOneTrap) {
  const std::vector<TTrapBinding> bindings = {
      {{1, 3, 6, 1, 2, 1, 1, 3, 0}, 0x43, 4294967295LL, ""},
      {{1, 3, 6, 1, 2, 1, 1, 5, 0}, 0x04, 0, std::string("abc\0def", 7)},
      {{1, 3, 6, 1, 4, 1, 1, 1}, 0x02, -5, ""},
      {{1, 3, 6, 1, 4, 1, 1, 2}, 0x40, 0, std::string("\xc0\xa8\x01\x02", 4)},
      {{1, 3, 6, 1, 4, 1, 1, 3}, 0x41, 7, ""},
      {{1, 3, 6, 1, 4, 1, 1, 4}, 0x42, 8, ""},
      {{1, 3, 6, 1, 4, 1, 1, 5}, 0x05, 0, ""},
      {{1, 3, 6, 1, 4, 1, 1, 6}, 0x47, 4000000000LL, ""},
  };
  const std::vector<uint8_t> bytes =
      SnmpV1Trap("traps", kEnterprise, kAgent, 6, 17, 123456, bindings);
  TSnmpTrap trap;
  ASSERT_TRUE(DecodeSnmpTrap(bytes.data(), bytes.size(), trap));
  EXPECT_EQ(trap.community, "traps");
  EXPECT_EQ(trap.agentAddress, "10.0.0.7");
  EXPECT_EQ(trap.genericTrap, "Enterprise specific");
  EXPECT_EQ(trap.specificTrap, "17");
  EXPECT_EQ(trap.timeStamp, "123456");
  EXPECT_EQ(trap.enterprise, "1.3.6.1.4.1.8072.2.3");
  ASSERT_EQ(trap.bindings.size(), 8u);
  const char* const kExpected[][2] = {
      {"1.3.6.1.2.1.1.3.0", "4294967295"}, {"1.3.6.1.2.1.1.5.0", "abc"},
      {"1.3.6.1.4.1.1.1", "-5"},           {"1.3.6.1.4.1.1.2", "192.168.1.2"},
      {"1.3.6.1.4.1.1.3", "7"},            {"1.3.6.1.4.1.1.4", "8"},
      {"1.3.6.1.4.1.1.5", ""},             {"1.3.6.1.4.1.1.6", "4000000000"},
  };
  for (std::size_t i = 0; i < trap.bindings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(trap.bindings[i].first, kExpected[i][0]);
    EXPECT_EQ(trap.bindings[i].second, kExpected[i][1]);
  }
}

TEST(SnmpTrapDecodingTest, NamesTheGenericTrapNumbers) {
  static const struct {
    int generic;
    const char* text;
  } kCases[] = {{0, "ColdStart"},
                {1, "WarmStart"},
                {2, "LinkDown"},
                {3, "LinkUp"},
                {4, "Authentication Failure"},
                {5, "EGP Neighbor Loss"},
                {6, "Enterprise specific"},
                {9, "9"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.generic);
    const std::vector<uint8_t> bytes = SnmpV1Trap("public", kEnterprise, kAgent, c.generic, 0, 1, {});
    TSnmpTrap trap;
    ASSERT_TRUE(DecodeSnmpTrap(bytes.data(), bytes.size(), trap));
    EXPECT_EQ(trap.genericTrap, c.text);
  }
}

TEST(SnmpTrapDecodingTest, AnAgentAddressNotFourOctetsLongIsEmpty) {
  static const struct {
    std::string address;
    const char* text;
  } kCases[] = {{std::string("\x0a\x00\x00", 3), ""},
                {std::string(), ""},
                {std::string("\x7f\x00\x00\x01", 4), "127.0.0.1"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address.size());
    const std::vector<uint8_t> bytes = SnmpV1Trap("public", kEnterprise, c.address, 1, 0, 1, {});
    TSnmpTrap trap;
    ASSERT_TRUE(DecodeSnmpTrap(bytes.data(), bytes.size(), trap));
    EXPECT_EQ(trap.agentAddress, c.text);
  }
}

TEST(SnmpTrapDecodingTest, RefusesAnythingButAVersionOneTrapAndTellsV2cApart) {
  const std::vector<uint8_t> good = SnmpV1Trap("public", kEnterprise, kAgent, 1, 0, 1,
                                               {{{1, 3, 6, 1, 2, 1, 1, 1, 0}, 0x02, 1, ""}});
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  std::vector<uint8_t> longer = good;
  longer[1] = static_cast<uint8_t>(longer[1] + 5);
  const auto v2c = [](uint8_t pduTag) {
    return BerElement(0x30, Concat({BerNumber(0x02, 1), BerElement(0x04, {'p'}),
                                    BerElement(pduTag, {})}));
  };
  // v2c: what the collector counts and names in the log instead.
  static const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool v2c;
  } kCases[] = {
      {"version 2c trap", SnmpV2cTrap("public", {{{1, 3, 6, 1, 2, 1, 1, 3, 0}, 0x43, 5, ""}}),
       true},
      {"version 2c inform", v2c(0xA6), true},
      {"version 2c get request", v2c(0xA0), false},
      {"version 2c without its PDU", {0x30, 0x06, 0x02, 0x01, 0x01, 0x04, 0x01, 'p'}, false},
      {"empty", {}, false},
      {"one byte", {0x30}, false},
      {"cut short", cut, false},
      {"length past the end", longer, false},
      {"get request", BerElement(0x30, Concat({BerNumber(0x02, 0),
                                               BerElement(0x04, {'p'}),
                                               BerElement(0xA0, {})})),
       false},
      {"version 1 trap", good, false},
      {"not a sequence", {0x04, 0x01, 0x41}, false},
      {"huge length", {0x30, 0x84, 0xff, 0xff, 0xff, 0xff}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSnmpV2cNotification(c.bytes.data(), c.bytes.size()), c.v2c);
    if (c.bytes == good) continue;
    TSnmpTrap trap;
    trap.community = "untouched";
    EXPECT_FALSE(DecodeSnmpTrap(c.bytes.data(), c.bytes.size(), trap));
    EXPECT_EQ(trap.community, "untouched");
  }
}

}  // namespace
}  // namespace ov
