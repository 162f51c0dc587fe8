#include "core/TPerfHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

using namespace std::string_literals;

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(TPerfHostTest, FindIndexIgnoresCaseAndTakesTheFirst) {
  TPerfHost host;
  const auto text = Bytes("2\0Processor\0004\0% Processor Time\0"
                          "6\0Processor\0004\0Alias\0\0"s);
  host.ParseCounterNames(text.data(), text.size());
  EXPECT_EQ(host.GetEntryCount(), 4);
  static const struct {
    const char* name;
    uint32_t index;
  } kCases[] = {{"Processor", 2}, {"processor", 2}, {"PROCESSOR", 2},
                {"% processor time", 4}, {"Alias", 4}, {"Missing", 0}, {"", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host.FindIndex(c.name), c.index);
  }
  EXPECT_EQ(host.FindName(4), TString("% Processor Time"));
  EXPECT_EQ(host.FindName(6), TString("Processor"));
  EXPECT_EQ(host.FindName(8), TString(""));
}

TEST(TPerfHostTest, DamagedTextsStopAtTheirEnd) {
  static const struct {
    std::string text;
    int entries;
  } kCases[] = {
      {std::string(""), 0},
      {"\0"s, 0},
      {"2\0Name"s, 0},             // a name without its zero
      {"2\0Name\0004"s, 1},        // an index without a name
      {"x\0Name\0\0"s, 1},         // no number: index 0
      {"99999999999\0Big\0\0"s, 1},
      {"2\0A\0\0003\0B\0"s, 1},   // the empty text ends the pairs
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.size());
    TPerfHost host;
    const auto text = Bytes(c.text);
    host.ParseCounterNames(text.data(), text.size());
    EXPECT_EQ(host.GetEntryCount(), c.entries);
  }
}

}  // namespace
}  // namespace ov
