#include "clients/SmtpText.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "clients/TSmtpClient.h"

namespace ov {
namespace {

TEST(SmtpTextTest, FindsTheEndOfTheFirstWholeReply) {
  static const struct {
    const char* text;
    size_t end;
  } kCases[] = {
      {"", 0},
      {"250 ok", 0},
      {"250 ok\r\n", 8},
      {"250 ok\n", 7},
      {"250-first\r\n", 0},
      {"250-first\r\n250-second\r\n250 last\r\n", 33},
      {"250-first\r\n250 last\r\n354 more\r\n", 21},
      {"250\r\n", 5},
      {"\r\n", 2},
      {"25\r\n", 4},
      {"220-a\r\n220 b\r\n", 14},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FindSmtpReplyEnd(c.text), c.end);
  }
}

TEST(SmtpTextTest, JudgesTheReplyCode) {
  static const struct {
    const char* reply;
    bool negative;
  } kCases[] = {
      {"250 ok\r\n", false}, {"354 go\r\n", false}, {"421 bye\r\n", true},
      {"550 no\r\n", true},  {"", false},           {"x\r\n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(IsNegativeSmtpReply(c.reply), c.negative);
  }
}

TEST(SmtpTextTest, DataLinesEndInCrLfAndLeadingPeriodsAreDoubled) {
  static const struct {
    const char* text;
    const char* data;
  } kCases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\rb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},
      {".", ".."},
      {"x\r\n.\r\ny", "x\r\n..\r\ny"},
      {"x\n.\ny", "x\r\n..\r\ny"},
      {"..a\n", "...a\r\n"},
      {"a.b\n", "a.b\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToSmtpData(c.text), c.data);
  }
}

TEST(SmtpTextTest, Base64ComesInLinesOf72) {
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const std::string encoded = EncodeBase64Lines(data);
  const size_t firstBreak = encoded.find('\n');
  ASSERT_EQ(firstBreak, 72u);
  EXPECT_EQ(encoded.size(), 72u + 1 + 64 + 1);
  EXPECT_EQ(encoded.back(), '\n');
  EXPECT_EQ(encoded.find('\r'), std::string::npos);
  // Inside DATA both lines end in CR LF.
  const std::string data72 = ToSmtpData(encoded);
  EXPECT_EQ(data72.substr(72, 2), "\r\n");
  EXPECT_EQ(data72.substr(data72.size() - 2), "\r\n");
  EXPECT_EQ(data72.size(), 72u + 2 + 64 + 2);
  EXPECT_EQ(EncodeBase64Lines({}), "");
  EXPECT_EQ(EncodeBase64Lines({'a', 'b'}), "YWI=\n");
}

TEST(SmtpTextTest, LongTextsGoOutInBlocks) {
  static const struct {
    size_t size;
    std::vector<size_t> blocks;
  } kCases[] = {
      {0, {}},
      {10, {10}},
      {40960, {40960}},
      {40961, {40960, 1}},
      {100000, {40960, 40960, 18080}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(TSmtpClient::BlockSizes(c.size), c.blocks);
  }
}

TEST(SmtpTextTest, TheDateCarriesEnglishNamesAndTheZone) {
  const std::string date = TSmtpClient::FormatDate(1781507520);
  EXPECT_TRUE(std::regex_match(
      date, std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d [+-]\d{4})")))
      << date;
}

}  // namespace
}  // namespace ov
