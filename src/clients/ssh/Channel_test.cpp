// The channel layer in-process: a Manager whose keys and logon are taken as done, fed channel
// messages directly; what it writes is collected message by message.
#include "clients/ssh/Channel.h"

#include <cryptopp/osrng.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/ssh/Manager.h"
#include "clients/ssh/TSshExecChannel.h"

namespace ov::SSH {
namespace {

// Collects each written message.
class TMessages : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  size_t Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool) override {
    m_current.append(reinterpret_cast<const char*>(bytes), length);
    if (messageEnd) {
      messages.push_back(m_current);
      m_current.clear();
    }
    return 0;
  }
  std::vector<std::string> messages;

 private:
  std::string m_current;
};

class TTestChannel : public Channel {
 public:
  TTestChannel() {
    localWindow = 20480;
    localMaxPacket = 20480;
  }
  void PumpInput() override {}
  void PumpOutput() override {}
  void OnEof() override {}
  void OnClose() override {}
  void OnInputEnd() override {}
  uint32_t InputCapacity() const override { return 20480; }
  uint32_t BufferedInput() const override { return static_cast<uint32_t>(received.size()); }
  CryptoPP::BufferedTransformation* DataSink() override { return &m_sink; }
  bool OnChannelRequest(Manager&, const std::string& type, bool, Source&, Sink&) override {
    return type == "handled";
  }

  std::string received;

 private:
  CryptoPP::StringSink m_sink{received};
};

class TTestManager : public UserAuthState, public Manager {
 public:
  TTestManager(TransportState& transport, TMessages* output)
      : Manager(transport, *this, new CryptoPP::Redirector(*output)) {
    state = kSuccess;
  }
  std::unique_ptr<Channel> CreateChannel(const std::string& type) override {
    if (type != "session") return nullptr;
    return std::make_unique<TTestChannel>();
  }
};

std::string U32(uint32_t value) {
  std::string out(4, '\0');
  PutUint32(reinterpret_cast<uint8_t*>(out.data()), value);
  return out;
}
std::string Str(const std::string& text) { return U32(static_cast<uint32_t>(text.size())) + text; }

class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() : m_transport(m_random, nullptr, -1), m_manager(m_transport, &m_out) {
    m_transport.incomingState = 6;
    m_transport.outgoingState = 5;
    m_transport.incomingSequence = 1;
  }
  void Receive(const std::string& payload) {
    m_manager.Put(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    m_manager.DispatchMessage();
  }
  // A channel opened and confirmed with the peer's window and maximum packet.
  TTestChannel& OpenConfirmed(uint32_t window = 1 << 20, uint32_t maxPacket = 16384) {
    Channel& channel = m_manager.OpenChannel("session");
    m_manager.SendChannelOpen(channel);
    Receive(std::string(1, char(91)) + U32(channel.localNumber) + U32(7) + U32(window) +
            U32(maxPacket));
    m_out.messages.clear();
    return static_cast<TTestChannel&>(channel);
  }
  std::string ErrorOf(const std::string& payload) {
    try {
      Receive(payload);
    } catch (const CauseToDisconnect& cause) {
      return cause.Description();
    }
    return "";
  }

  CryptoPP::AutoSeededRandomPool m_random;
  TransportState m_transport;
  TMessages m_out;
  TTestManager m_manager;
};

TEST_F(ChannelTest, ConsumedInputRefillsTheWindowOnce) {
  TTestChannel& channel = OpenConfirmed();
  Receive(std::string(1, char(94)) + U32(0) + Str(std::string(12000, 'a')));
  m_manager.ProcessChannels();
  // Nothing consumed yet: no room to give back.
  for (const std::string& m : m_out.messages) EXPECT_NE(m[0], char(93));
  m_out.messages.clear();
  channel.received.clear();
  m_manager.ProcessChannels();
  std::vector<std::string> adjusts;
  for (const std::string& m : m_out.messages) {
    if (m[0] == char(93)) adjusts.push_back(m);
  }
  ASSERT_EQ(adjusts.size(), 1u);
  EXPECT_EQ(adjusts[0], std::string(1, char(93)) + U32(7) + U32(12000));
  EXPECT_EQ(channel.localWindow, 20480u);
}

TEST_F(ChannelTest, QueuedDataGoesOutInFullPacketsAndTheRestOnAFullFlush) {
  TTestChannel& channel = OpenConfirmed();
  const std::string data(50000, 'd');
  m_manager.SendChannelData(channel.localNumber, reinterpret_cast<const uint8_t*>(data.data()),
                            data.size(), false, 0);
  ASSERT_EQ(m_out.messages.size(), 3u);
  for (const std::string& m : m_out.messages) EXPECT_EQ(m.size(), 1 + 4 + 4 + 16384u);
  m_manager.FlushChannel(channel.localNumber, false);
  EXPECT_EQ(m_out.messages.size(), 3u);
  m_manager.FlushChannel(channel.localNumber, true);
  ASSERT_EQ(m_out.messages.size(), 4u);
  EXPECT_EQ(m_out.messages[3].size(), 1 + 4 + 4 + 848u);
}

TEST_F(ChannelTest, ChannelNumbersAreReused) {
  for (uint32_t expected = 0; expected < 3; ++expected) {
    EXPECT_EQ(m_manager.OpenChannel("session").localNumber, expected);
  }
  m_manager.Channels().Remove(1);
  EXPECT_EQ(m_manager.OpenChannel("session").localNumber, 1u);
  EXPECT_EQ(m_manager.Channels().Get(static_cast<uint32_t>(m_manager.Channels().Size())), nullptr);
  EXPECT_THROW(m_manager.OpenChannel("x11"), Manager::UnknownChannelType);
}

TEST_F(ChannelTest, EofAndDataChecks) {
  static const struct {
    const char* name;
    bool confirm;
    std::vector<std::string> messages;
    const char* error;
  } kCases[] = {
      {"eof in state 2", false, {std::string(1, char(96)) + U32(0)}, ""},
      {"second eof", false,
       {std::string(1, char(96)) + U32(0), std::string(1, char(96)) + U32(0)},
       "unexpected channel message"},
      {"data after eof", true,
       {std::string(1, char(96)) + U32(0), std::string(1, char(94)) + U32(0) + Str("x")},
       "unexpected channel message"},
      {"window exactly", true, {std::string(1, char(94)) + U32(0) + Str(std::string(20480, 'w'))},
       ""},
      {"one byte more", true, {std::string(1, char(94)) + U32(0) + Str(std::string(20481, 'w'))},
       "data exceeds window size"},
      {"short data", true, {std::string(1, char(94)) + U32(0) + U32(100) + "abc"},
       "unexpected end of packet"},
      {"no such channel", true, {std::string(1, char(94)) + U32(5) + Str("x")},
       "no such channel number"},
      {"max packet 0", false,
       {std::string(1, char(91)) + U32(0) + U32(7) + U32(100) + U32(0)},
       "open channel confirmation: invalid max packet size"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CryptoPP::AutoSeededRandomPool random;
    TransportState transport(random, nullptr, -1);
    transport.incomingState = 6;
    transport.outgoingState = 5;
    TMessages out;
    TTestManager manager(transport, &out);
    Channel& channel = manager.OpenChannel("session");
    manager.SendChannelOpen(channel);
    if (c.confirm) {
      const std::string confirm = std::string(1, char(91)) + U32(0) + U32(7) + U32(100) + U32(100);
      manager.Put(reinterpret_cast<const uint8_t*>(confirm.data()), confirm.size());
      manager.DispatchMessage();
    }
    std::string error;
    try {
      for (const std::string& m : c.messages) {
        manager.Put(reinterpret_cast<const uint8_t*>(m.data()), m.size());
        manager.DispatchMessage();
      }
    } catch (const CauseToDisconnect& cause) {
      error = cause.Description();
      EXPECT_EQ(cause.ReasonCode(), 2u);
    }
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(ChannelTest, UnhandledRequestWantingAReplyGetsFailure) {
  static const struct {
    const char* type;
    bool wantReply;
    bool failureSent;
  } kCases[] = {{"exit-status", true, true}, {"exit-status", false, false}, {"handled", true, false}};
  TTestChannel& channel = OpenConfirmed();
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + (c.wantReply ? " want reply" : ""));
    m_out.messages.clear();
    Receive(std::string(1, char(98)) + U32(channel.localNumber) + Str(c.type) +
            std::string(1, char(c.wantReply)) + U32(0));
    if (c.failureSent) {
      ASSERT_EQ(m_out.messages.size(), 1u);
      EXPECT_EQ(m_out.messages[0], std::string(1, char(100)) + U32(7));
    } else {
      EXPECT_TRUE(m_out.messages.empty());
    }
  }
}

TEST_F(ChannelTest, NamedChannelsOfFourAndEightBytes) {
  TTestChannel& channel = OpenConfirmed();
  static const struct {
    std::string name;
    bool sent;
    bool extended;
  } kCases[] = {{std::string("\0\0\0\0", 4), true, false},
                {std::string("\0\0\0\0\0\0\0\1", 8), true, true},
                {std::string("\0\0\0\0\0\0", 6), false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name.size());
    m_out.messages.clear();
    const std::string data(16384, 'n');
    m_manager.ChannelPut(c.name, reinterpret_cast<const CryptoPP::byte*>(data.data()), data.size());
    if (!c.sent) {
      EXPECT_TRUE(m_out.messages.empty());
      continue;
    }
    ASSERT_EQ(m_out.messages.size(), 1u);
    if (c.extended) {
      EXPECT_EQ(m_out.messages[0].substr(0, 9), std::string(1, char(95)) + U32(7) + U32(1));
    } else {
      EXPECT_EQ(m_out.messages[0].substr(0, 5), std::string(1, char(94)) + U32(7));
    }
  }
  (void)channel;
}

TEST_F(ChannelTest, LargeWindowAdjustStopsAtTheLargestWindow) {
  TTestChannel& channel = OpenConfirmed(0x80000000u);
  Receive(std::string(1, char(93)) + U32(channel.localNumber) + U32(0x90000000u));
  EXPECT_EQ(channel.remoteWindow, 0xffffffffu);
}

}  // namespace
}  // namespace ov::SSH

namespace ov {
namespace {

TEST(TSshExecChannelTest, TheWindowFollowsTheOutputCapWithinItsBounds) {
  const struct {
    int64_t cap;
    uint32_t window;
  } cases[] = {
      {-1, 20480},     {0, 20480},           {1, 20480},         {20480, 20480},
      {20481, 20481},  {1048576, 1048576},   {2097152, 2097152},
      {2097153, 2097152}, {1073741824, 2097152}, {int64_t{1} << 40, 2097152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    EXPECT_EQ(TSshExecChannel::WindowLimitOf(c.cap), c.window);
  }
}

}  // namespace
}  // namespace ov
