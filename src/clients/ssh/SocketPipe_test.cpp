#include "clients/ssh/SocketPipe.h"

#include <cryptopp/osrng.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "clients/ssh/PacketReceiver.h"
#include "clients/ssh/PacketSender.h"
#include "clients/ssh/Wire.h"
#include "testing/TMessageCollector.h"
#include "testing/TSshdPeer.h"
#include "testing/WaitUntil.h"

namespace ov::SSH {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One client connection to the peer: our identification and KEXINIT go out through the
// packet sender and the socket sink; the peer's come in through the socket source and the
// packet receiver.
struct Connection {
  explicit Connection(uint16_t port)
      : state(random, nullptr, -1),
        sender(state, new SocketSink(stream, seconds(10))),
        source(stream, new PacketReceiver(state, new TMessageCollector(messages))) {
    error = stream.Connect(platform::SocketAddress::LoopbackIPv4(port), seconds(10));
  }
  // Reads until the receiver has delivered `count` messages or the peer closes.
  bool ReadMessages(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(20);
    while (messages.size() < count && !source.PeerClosed() &&
           std::chrono::steady_clock::now() < deadline) {
      std::size_t received = 0;
      const platform::Error e = source.Receive(milliseconds(500), received);
      if (e && e.Code() != ETIMEDOUT) return false;
    }
    return messages.size() >= count;
  }

  CryptoPP::AutoSeededRandomPool random;
  platform::TcpStream stream;
  platform::Error error;
  TransportState state;
  std::vector<std::string> messages;
  PacketSender sender;
  SocketSource source;
};

TEST(SocketPipeTest, ReadsTheIdentificationAndKexInitOfSshd) {
  TSshdPeer peer({"LogLevel DEBUG1"});
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  Connection connection(peer.GetPort());
  ASSERT_FALSE(connection.error) << connection.error.Text();
  TransportState& state = connection.state;

  state.localVersion = VersionInfo::FromAppName("TestSshExecClient 1.0");
  const std::string line = state.localVersion.line + "\r\n";
  connection.sender.PutMessageEnd(reinterpret_cast<const CryptoPP::byte*>(line.data()),
                                  line.size());
  state.outgoingState = 1;

  ASSERT_TRUE(connection.ReadMessages(1)) << peer.GetLog();
  EXPECT_EQ(state.incomingState, 1u);
  EXPECT_EQ(state.remoteVersion.protoversion, "2.0");
  EXPECT_EQ(state.remoteVersion.softwareversion.rfind("OpenSSH_", 0), 0u)
      << state.remoteVersion.line;

  CryptoPP::StringStore payload(connection.messages[0]);
  state.remoteKexInit.Read(payload);
  EXPECT_EQ(state.remoteKexInit.payload, connection.messages[0]);
  EXPECT_TRUE(NameListContains(state.remoteKexInit.kex_algorithms, "curve25519-sha256"))
      << state.remoteKexInit.kex_algorithms;
  EXPECT_TRUE(NameListContains(state.remoteKexInit.kex_algorithms,
                               "kex-strict-s-v00@openssh.com"))
      << state.remoteKexInit.kex_algorithms;
  EXPECT_TRUE(NameListContains(state.remoteKexInit.server_host_key_algorithms, "ssh-ed25519"));
  EXPECT_EQ(state.incomingSequence, 1u);

  // Our KEXINIT, framed by the packet sender: sshd decodes it and names what it chose.
  KexInitInfo& local = state.localKexInit;
  connection.random.GenerateBlock(local.cookie.data(), local.cookie.size());
  local.SetKexAlgorithms("curve25519-sha256,kex-strict-c-v00@openssh.com");
  local.SetHostKeyAlgorithms("ssh-ed25519,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256");
  local.SetEncryptionAlgorithms(SupportedCiphers(false), BOTH_DIRECTIONS);
  local.SetMacAlgorithms(SupportedMacs(false), BOTH_DIRECTIONS);
  local.SetCompressionAlgorithms("none", BOTH_DIRECTIONS);
  local.Write(connection.sender);
  connection.sender.MessageEnd();
  EXPECT_EQ(state.outgoingSequence, 1u);
  EXPECT_EQ(state.NegotiateKex(), "curve25519-sha256");
  EXPECT_EQ(state.NegotiateEncryption(false), "aes128-ctr");
  EXPECT_EQ(state.NegotiateMac(true), "hmac-sha2-256-etm@openssh.com");

  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::string log = peer.GetLog();
        return log.find("kex: client->server cipher: aes128-ctr MAC: "
                        "hmac-sha2-256-etm@openssh.com") != std::string::npos;
      },
      seconds(20), milliseconds(20)))
      << peer.GetLog();
  EXPECT_NE(peer.GetLog().find("kex: algorithm: curve25519-sha256"), std::string::npos)
      << peer.GetLog();
}

TEST(SocketPipeTest, SshdDisconnectsOnAPacketWithShortPadding) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  Connection connection(peer.GetPort());
  ASSERT_FALSE(connection.error) << connection.error.Text();
  const std::string line = VersionInfo::FromAppName("probe").line + "\r\n";
  connection.sender.PutMessageEnd(reinterpret_cast<const CryptoPP::byte*>(line.data()),
                                  line.size());
  ASSERT_TRUE(connection.ReadMessages(1)) << peer.GetLog();
  // packet_length 12 with a padding of 3.
  const std::string broken = std::string("\0\0\0\x0c\x03", 5) + std::string(11, 'x');
  ASSERT_FALSE(connection.stream.SendAll(broken, seconds(5)));
  ASSERT_TRUE(connection.ReadMessages(2)) << peer.GetLog();
  CryptoPP::StringStore disconnect(connection.messages[1]);
  ExpectMessageNumber(disconnect, 1);
  EXPECT_EQ(ReadUint32(disconnect), 2u);
  EXPECT_NE(ReadString(disconnect).find("padlen"), std::string::npos);
  EXPECT_FALSE(connection.ReadMessages(3));
  EXPECT_TRUE(connection.source.PeerClosed());
}

}  // namespace
}  // namespace ov::SSH
