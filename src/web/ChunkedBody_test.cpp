#include "web/ChunkedBody.h"

#include <string>

#include <gtest/gtest.h>

namespace ov {
namespace {

using S = TChunkedReader::TState;

// Fed whole and byte by byte: a body split anywhere by the network reads the same.
TEST(ChunkedBodyTest, ReadsBodies) {
  static const struct {
    const char* input;
    S state;
    const char* body;
    size_t left;  // bytes behind the body's end that stay unread
  } kCases[] = {
      {"5\r\nhello\r\n0\r\n\r\n", S::kDone, "hello", 0},
      {"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\nHTTP/1.1", S::kDone, "hello world", 8},
      {"A\r\n0123456789\r\n0\r\n\r\n", S::kDone, "0123456789", 0},
      {"a;name=value\r\n0123456789\r\n0\r\n\r\n", S::kDone, "0123456789", 0},
      {"3 \r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n", S::kDone, "abc", 0},
      {"0\r\n\r\n", S::kDone, "", 0},
      {"5\r\nhel", S::kReading, "hel", 0},
      {"5\r\nhello\r\n0\r\n", S::kReading, "hello", 0},
      // What no sound server sends.
      {"x\r\nhello\r\n0\r\n\r\n", S::kMalformed, "", 0},
      {"\r\nhello\r\n0\r\n\r\n", S::kMalformed, "", 0},
      {"5\nhello\r\n0\r\n\r\n", S::kMalformed, "", 0},
      {"5\r\nhelloXX0\r\n\r\n", S::kMalformed, "hello", 0},
      {"5\r\nhello\n0\r\n\r\n", S::kMalformed, "hello", 0},
      {"fffffffffffffffffff\r\n", S::kMalformed, "", 0},
      {"20000000001\r\n", S::kMalformed, "", 0},
      {"-1\r\n", S::kMalformed, "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const std::string input = c.input;
    TChunkedReader whole;
    std::string body;
    const size_t used = whole.Feed(input, &body);
    EXPECT_EQ(whole.GetState(), c.state);
    if (c.state != S::kMalformed) {
      EXPECT_EQ(body, c.body);
      EXPECT_EQ(input.size() - used, c.left);
      EXPECT_EQ(whole.GetBodySize(), body.size());
    }
    TChunkedReader bytes;
    std::string byByte;
    size_t usedByByte = 0;
    for (char ch : input) {
      if (bytes.GetState() != S::kReading) break;
      usedByByte += bytes.Feed(std::string_view(&ch, 1), &byByte);
    }
    EXPECT_EQ(bytes.GetState(), c.state);
    if (c.state != S::kMalformed) {
      EXPECT_EQ(byByte, c.body);
      EXPECT_EQ(usedByByte, used);
    }
  }
}

TEST(ChunkedBodyTest, WritesWhatItReads) {
  std::string wire;
  AppendChunk(wire, "<html>");
  AppendChunk(wire, "");  // an empty chunk would end the body: never written
  AppendChunk(wire, std::string(70000, 'x'));
  wire += kLastChunk;
  EXPECT_EQ(wire.substr(0, 11), "6\r\n<html>\r\n");
  EXPECT_EQ(wire.substr(11, 7), "11170\r\n");
  TChunkedReader reader;
  std::string body;
  EXPECT_EQ(reader.Feed(wire, &body), wire.size());
  EXPECT_TRUE(reader.IsDone());
  EXPECT_EQ(body, "<html>" + std::string(70000, 'x'));
  // Counted without a copy.
  TChunkedReader counter;
  counter.Feed(wire, nullptr);
  EXPECT_TRUE(counter.IsDone());
  EXPECT_EQ(counter.GetBodySize(), 70006u);
}

}  // namespace
}  // namespace ov
