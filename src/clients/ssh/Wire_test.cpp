#include "clients/ssh/Wire.h"

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <gtest/gtest.h>

#include "clients/ssh/SshError.h"

namespace ov::SSH {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Bin(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

TEST(WireTest, MpintEncodingFollowsTheRfcExamples) {
  static const struct {
    const char* value;
    const char* encoded;
  } kCases[] = {
      {"0", "00 00 00 00"},
      {"0x9a378f9b2e332a7", "00 00 00 08 09 a3 78 f9 b2 e3 32 a7"},
      {"0x80", "00 00 00 02 00 80"},
      {"-0x1234", "00 00 00 02 ed cc"},
      {"-0xdeadbeef", "00 00 00 05 ff 21 52 41 11"},
      {"-1", "00 00 00 01 ff"},
      {"-129", "00 00 00 02 ff 7f"},
      {"127", "00 00 00 01 7f"},
      {"-128", "00 00 00 01 80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    const CryptoPP::Integer value(c.value);
    std::string out;
    CryptoPP::StringSink sink(out);
    WriteMpint(sink, value);
    EXPECT_EQ(Hex(out), c.encoded);
    CryptoPP::StringStore back(out);
    EXPECT_EQ(ReadMpint(back), value);
    EXPECT_EQ(back.MaxRetrievable(), 0u);
  }
}

TEST(WireTest, EmptyMpintReadsAsZero) {
  const std::string empty = Bin({0, 0, 0, 0});
  CryptoPP::StringStore source(empty);
  EXPECT_TRUE(ReadMpint(source).IsZero());
}

TEST(WireTest, ShortMessagesRaiseEndOfPacket) {
  static const struct {
    const char* name;
    std::string bytes;
    int reader;  // 0 byte, 1 uint32, 2 string, 3 mpint, 4 raw of 4
    std::size_t leftUnread;
  } kCases[] = {
      {"no byte", "", 0, 0},
      {"three bytes for a uint32", Bin({0, 0, 1}), 1, 3},
      {"string longer than its message", Bin({0, 0, 0, 5, 'a', 'b', 'c'}), 2, 3},
      {"huge string length", Bin({0xff, 0xff, 0xff, 0xff, 'a'}), 2, 1},
      {"mpint longer than its message", Bin({0, 0, 0, 2, 1}), 3, 1},
      {"raw of four from two", Bin({1, 2}), 4, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CryptoPP::StringStore source(c.bytes);
    try {
      uint8_t raw[4];
      switch (c.reader) {
        case 0: ReadByte(source); break;
        case 1: ReadUint32(source); break;
        case 2: ReadString(source); break;
        case 3: ReadMpint(source); break;
        default: ReadRaw(source, raw, 4); break;
      }
      ADD_FAILURE() << "no error";
    } catch (const CauseToDisconnect& e) {
      EXPECT_EQ(e.ReasonCode(), 2u);
      EXPECT_EQ(e.Description(), "unexpected end of packet");
      EXPECT_EQ(e.LanguageTag(), "en");
      EXPECT_STREQ(e.what(), "SSH: cause to disconnect: unexpected end of packet");
    }
    EXPECT_EQ(source.MaxRetrievable(), c.leftUnread);
  }
}

TEST(WireTest, WritersProduceTheirEncodings) {
  std::string out;
  CryptoPP::StringSink sink(out);
  WriteString(sink, "");
  WriteString(sink, "ab");
  WriteUint32(sink, 0x01020304);
  WriteBoolean(sink, true);
  WriteBoolean(sink, false);
  WriteByte(sink, 0xfe);
  EXPECT_EQ(Hex(out), "00 00 00 00 00 00 00 02 61 62 01 02 03 04 01 00 fe");
  CryptoPP::StringStore in(out);
  EXPECT_EQ(ReadString(in), "");
  EXPECT_EQ(ReadString(in), "ab");
  EXPECT_EQ(ReadUint32(in), 0x01020304u);
  EXPECT_TRUE(ReadBoolean(in));
  EXPECT_FALSE(ReadBoolean(in));
  EXPECT_EQ(ReadByte(in), 0xfe);
}

TEST(WireTest, StringFromQueueTakesAtMostTheLimit) {
  CryptoPP::ByteQueue queue;
  queue.Put(reinterpret_cast<const CryptoPP::byte*>("hello"), 5);
  std::string out;
  CryptoPP::StringSink sink(out);
  WriteStringFrom(sink, queue, 3);
  EXPECT_EQ(out, Bin({0, 0, 0, 3, 'h', 'e', 'l'}));
  EXPECT_EQ(queue.MaxRetrievable(), 2u);
}

TEST(WireTest, NameListMembership) {
  static const struct {
    const char* list;
    const char* name;
    bool contained;
  } kCases[] = {
      {"hmac-sha1,hmac-md5", "hmac-md5", true},
      {"hmac-sha1-96", "hmac-sha1", false},
      {"hmac-sha1", "hmac-sha1-96", false},
      {"", "", false},
      {"", "none", false},
      {"a,b,c", "b", true},
      {"a,b,c", "B", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.name);
    EXPECT_EQ(NameListContains(c.list, c.name), c.contained);
  }
}

TEST(WireTest, SupportedNameLists) {
  static const struct {
    const char* list;
    const char* supported;
    bool ok;
  } kCases[] = {
      {"", "none,zlib", false},
      {",none", "none,zlib", false},
      {"none,", "none,zlib", false},
      {"none,,zlib", "none,zlib", false},
      {"NONE", "none,zlib", false},
      {"none", "none", true},
      {"zlib,none,zlib", "none,zlib", true},
      {"zlib,lz4", "none,zlib", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(IsSupportedNameList(c.list, c.supported), c.ok);
  }
}

TEST(WireTest, ChannelNamesAreFourBytes) {
  EXPECT_EQ(ChannelNameOf(1), Bin({0, 0, 0, 1}));
  EXPECT_EQ(ChannelCodeOf(Bin({0, 1})), 65536u);
  EXPECT_EQ(ChannelCodeOf(""), 0u);
  EXPECT_EQ(ChannelCodeOf(ChannelNameOf(0xdeadbeef)), 0xdeadbeefu);
}

TEST(WireTest, ReasonNames) {
  static const struct {
    uint32_t code;
    bool disconnect;
    const char* name;
  } kCases[] = {
      {11, true, "SSH_DISCONNECT_BY_APPLICATION"},
      {4, true, "SSH_DISCONNECT_RESERVED"},
      {15, true, "SSH_DISCONNECT_ILLEGAL_USER_NAME"},
      {0, true, "0 (unrecognized)"},
      {16, true, "16 (unrecognized)"},
      {1, false, "SSH_OPEN_ADMINISTRATIVELY_PROHIBITED"},
      {4, false, "SSH_OPEN_RESOURCE_SHORTAGE"},
      {5, false, "5 (unrecognized)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.disconnect ? DisconnectReasonName(c.code) : ChannelOpenFailureName(c.code),
              c.name);
  }
}

TEST(WireTest, ErrorTexts) {
  const Err plain(CryptoPP::Exception::INVALID_DATA_FORMAT, "bad");
  EXPECT_STREQ(plain.what(), "SSH: bad");
  const ChannelOpenFailure refused(2, "no route");
  EXPECT_STREQ(refused.what(), "SSH: channel open failure: no route");
  EXPECT_EQ(refused.ReasonCode(), 2u);
}

}  // namespace
}  // namespace ov::SSH
