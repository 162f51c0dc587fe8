#include "actions/TTavrixSMSThread.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

TEST(TTavrixSMSThreadTest, PrepareTextKeepsOnlyWhatThePhoneReadsAsText) {
  static const struct {
    const char* name;
    std::string text;
    std::string expected;
  } kCases[] = {
      {"short text unchanged", "Host down", "Host down"},
      {"200 bytes cut at 138", std::string(200, 'a'), std::string(138, 'a')},
      {"a two-byte character at byte 138 dropped whole", std::string(137, 'a') + "\xC3\xA9x",
       std::string(137, 'a')},
      {"a two-byte character ending at byte 138 kept", std::string(136, 'a') + "\xC3\xA9x",
       std::string(136, 'a') + "\xC3\xA9"},
      {"pound sign in UTF-8", "\xC2\xA3" "5", " 5"},
      {"lone pound byte", "\xA3" "5", " 5"},
      {"a character ending in A3 kept", "\xC3\xA3", "\xC3\xA3"},
      {"line break kept", "line1\r\nline2", "line1\r\nline2"},
      {"Ctrl-Z, ESC and NUL removed", std::string("a\x1A" "AT\x1B" "b\0c", 9), "aATbc"},
      {"removal before the cut", std::string(10, '\x1A') + std::string(140, 'b'),
       std::string(138, 'b')},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TTavrixSMSThread::PrepareText(TString(c.text)).Str(), c.expected);
  }
}

TEST(TTavrixSMSThreadTest, NormaliseNumberKeepsPlusAndDigitsOnly) {
  static const struct {
    const char* number;
    bool accepted;
    const char* expected;
  } kCases[] = {
      {"+49 (30) 123-45", true, "+493012345"},
      {"0171/555.12", true, "017155512"},
      {"+4917", true, "+4917"},
      {"12\"3", false, ""},
      {"12;ATD", false, ""},
      {"49+17", false, ""},
      {"++49", false, ""},
      {"12\r\n", false, ""},
      {"+", false, ""},
      {"( )", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number);
    TString normalised;
    EXPECT_EQ(TTavrixSMSThread::NormaliseNumber(TString(c.number), normalised), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(normalised.Str(), c.expected);
    }
  }
}

}  // namespace
}  // namespace ov
