#include "clients/TTelnetParser.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

// The data bytes and the answers of a fresh parser fed the bytes one by one.
void Feed(const std::string& bytes, std::string& data, std::string& answers) {
  TTelnetParser parser;
  for (const char c : bytes) {
    const int taken = parser.Take(static_cast<uint8_t>(c), answers);
    if (taken != TTelnetParser::kNoData) data += static_cast<char>(taken);
  }
}

TEST(TTelnetParserTest, AnswersOptionsAndSkipsCommands) {
  static const struct {
    const char* name;
    std::string bytes;
    std::string data;
    std::string answers;
  } kCases[] = {
      {"DO ECHO", "\xff\xfd\x01", "", "\xff\xfb\x01"},
      {"DO TERMINAL-TYPE", "\xff\xfd\x18", "", "\xff\xfc\x18"},
      {"DONT TERMINAL-TYPE", "\xff\xfe\x18", "", ""},
      {"DONT ECHO", "\xff\xfe\x01", "", ""},
      {"WILL ECHO", "\xff\xfb\x01", "", ""},
      {"WONT ECHO", "\xff\xfc\x01", "", ""},
      {"WILL SUPPRESS-GO-AHEAD", "\xff\xfb\x03", "", "\xff\xfe\x03"},
      {"WILL AUTHENTICATION", "\xff\xfb\x25", "", "\xff\xfe\x25"},
      {"WONT SUPPRESS-GO-AHEAD", "\xff\xfc\x03", "", "\xff\xfc\x03"},
      {"NOP keeps the next byte", std::string("\xff\xf1" "ab", 4), "ab", ""},
      {"GA keeps the next byte", std::string("\xff\xf9" "a", 3), "a", ""},
      {"IAC IAC is data", std::string("a\xff\xff" "b", 4), "a\xff" "b", ""},
      {"subnegotiation skipped", std::string("x\xff\xfa\x18\x01\xff\xf0y", 8), "xy", ""},
      {"IAC IAC inside subnegotiation", std::string("\xff\xfa\x18\xff\xff\x01\xff\xf0z", 9), "z",
       ""},
      {"NUL is a no-op", std::string("a\0b", 3), "ab", ""},
      {"CR NUL is a bare CR", std::string("ps\r\0\nsleep\r\n", 13), "ps\r\nsleep\r\n", ""},
      {"options between data",
       "lo\xff\xfd\x01gin\xff\xfd\x1f: ", "login: ", "\xff\xfb\x01\xff\xfc\x1f"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string data;
    std::string answers;
    Feed(c.bytes, data, answers);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(answers, c.answers);
  }
}

TEST(TTelnetParserTest, ACommandCutBetweenTwoReadsIsCompletedByTheNext) {
  TTelnetParser parser;
  std::string answers;
  EXPECT_EQ(parser.Take('a', answers), 'a');
  EXPECT_EQ(parser.Take(255, answers), TTelnetParser::kNoData);
  // ... the read ends here; the next one brings the rest.
  EXPECT_EQ(parser.Take(253, answers), TTelnetParser::kNoData);
  EXPECT_EQ(answers, "");
  EXPECT_EQ(parser.Take(24, answers), TTelnetParser::kNoData);
  EXPECT_EQ(answers, "\xff\xfc\x18");
  EXPECT_EQ(parser.Take('b', answers), 'b');
}

}  // namespace
}  // namespace ov
