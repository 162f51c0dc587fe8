#include <cryptopp/filters.h>
#include <cryptopp/osrng.h>
#include <cryptopp/zlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clients/ssh/PacketReceiver.h"
#include "clients/ssh/PacketSender.h"
#include "clients/ssh/SshError.h"
#include "clients/ssh/Wire.h"
#include "testing/TMessageCollector.h"

namespace ov::SSH {
namespace {

KeyMaterial TestKeys() {
  KeyMaterial keys;
  keys.K = CryptoPP::Integer("0x1234567890abcdef1234567890abcdef1234567890abcdef");
  keys.H.Assign(reinterpret_cast<const CryptoPP::byte*>("exchange-hash-of-32-bytes-length"), 32);
  keys.sessionId = keys.H;
  keys.hash = "sha256";
  return keys;
}

// A sender and a receiver joined by a byte string, with the same algorithms installed on the
// sender's outgoing and the receiver's incoming side.
struct Link {
  explicit Link(const std::string& cipher = "none", const std::string& mac = "none",
                const std::string& compression = "none")
      : sendState(random, nullptr, -1), receiveState(random, nullptr, -1) {
    sender = std::make_unique<PacketSender>(sendState, new CryptoPP::StringSink(wire));
    receiver = std::make_unique<PacketReceiver>(receiveState, new TMessageCollector(messages));
    sendState.outgoingState = 4;
    receiveState.incomingState = 5;
    const KeyMaterial keys = TestKeys();
    sendState.outgoingCipher.Create(cipher, keys, false, false);
    sendState.outgoingMac.Create(mac, keys, false, true, VersionInfo());
    sendState.outgoingCompressor.Create(compression, true);
    receiveState.incomingCipher.Create(cipher, keys, false, true);
    receiveState.incomingMac.Create(mac, keys, false, false, VersionInfo());
    receiveState.incomingCompressor.Create(compression, false);
  }
  void Send(const std::string& payload) {
    sender->PutMessageEnd(reinterpret_cast<const CryptoPP::byte*>(payload.data()),
                          payload.size());
  }
  void DeliverAll() {
    receiver->Receive(reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
    wire.clear();
  }
  void DeliverByteByByte() {
    for (char c : wire) receiver->Receive(reinterpret_cast<const uint8_t*>(&c), 1);
    wire.clear();
  }

  CryptoPP::AutoSeededRandomPool random;
  TransportState sendState;
  TransportState receiveState;
  std::string wire;
  std::vector<std::string> messages;
  std::unique_ptr<PacketSender> sender;
  std::unique_ptr<PacketReceiver> receiver;
};

// Expects the call to raise CauseToDisconnect with the description and reason.
template <class F>
void ExpectDisconnect(F call, const std::string& description, uint32_t reason = 2) {
  try {
    call();
    ADD_FAILURE() << "no error, expected " << description;
  } catch (const CauseToDisconnect& e) {
    EXPECT_EQ(e.Description(), description);
    EXPECT_EQ(e.ReasonCode(), reason);
  }
}

std::string PlainPacket(uint32_t packetLength, uint8_t paddingLength, std::size_t bodyBytes) {
  std::string out(4, '\0');
  out[0] = static_cast<char>(packetLength >> 24);
  out[1] = static_cast<char>(packetLength >> 16);
  out[2] = static_cast<char>(packetLength >> 8);
  out[3] = static_cast<char>(packetLength);
  out += static_cast<char>(paddingLength);
  out.append(bodyBytes, 'x');
  return out;
}

TEST(PacketTest, IdentificationLines) {
  static const struct {
    const char* name;
    std::vector<std::string> reads;
    const char* error;  // null: accepted
    const char* line;
    const char* proto;
  } kCases[] = {
      {"split across reads", {"SSH-2.0-Peer_1.0 c", "omment\r", "\n"}, nullptr,
       "SSH-2.0-Peer_1.0 comment", "2.0"},
      {"line feed only", {"SSH-2.0-Peer\n"}, nullptr, "SSH-2.0-Peer", "2.0"},
      {"banner lines first", {"Welcome\r\n", "to the host\n\nSSH-2.0-Peer\r\n"}, nullptr,
       "SSH-2.0-Peer", "2.0"},
      {"version 1.99", {"SSH-1.99-Old\r\n"}, nullptr, "SSH-1.99-Old", "1.99"},
      {"version 3.0", {"SSH-3.0-Future\r\n"}, nullptr, "SSH-3.0-Future", "3.0"},
      {"version 1.5", {"SSH-1.5-Ancient\r\n"}, "protocol version not supported", nullptr, nullptr},
      {"empty version", {"SSH--Peer\r\n"}, "protocol version not supported", nullptr, nullptr},
      {"255 bytes with the line feed", {std::string(254, 'b') + "\nSSH-2.0-x\n"}, nullptr,
       "SSH-2.0-x", "2.0"},
      {"256-byte banner line", {std::string(255, 'b') + "\n"}, "version info line too long",
       nullptr, nullptr},
      {"255 bytes without a line feed", {std::string(255, 'b')}, "version info line too long",
       nullptr, nullptr},
      {"254 bytes without a line feed wait", {std::string(254, 'b')}, nullptr, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Link link;
    link.receiveState.incomingState = 0;
    try {
      for (const std::string& read : c.reads) {
        link.receiver->Receive(reinterpret_cast<const uint8_t*>(read.data()), read.size());
      }
      ASSERT_EQ(c.error, nullptr) << "accepted";
      if (c.line == nullptr) {
        EXPECT_EQ(link.receiveState.incomingState, 0u);
        continue;
      }
      EXPECT_EQ(link.receiveState.incomingState, 1u);
      EXPECT_EQ(link.receiveState.remoteVersion.line, c.line);
      EXPECT_EQ(link.receiveState.remoteVersion.protoversion, c.proto);
    } catch (const CauseToDisconnect& e) {
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_EQ(e.Description(), c.error);
      EXPECT_EQ(e.ReasonCode(), 2u);
    }
  }
}

TEST(PacketTest, IdentificationFollowedByAPacketInOneRead) {
  Link link;
  link.Send("payload");
  link.receiveState.incomingState = 0;
  const std::string read = "SSH-2.0-Peer\r\n" + link.wire;
  link.receiver->Receive(reinterpret_cast<const uint8_t*>(read.data()), read.size());
  ASSERT_EQ(link.messages.size(), 1u);
  EXPECT_EQ(link.messages[0], "payload");
}

TEST(PacketTest, SenderPassesBytesRawBeforeTheIdentificationIsOut) {
  Link link;
  link.sendState.outgoingState = 0;
  link.Send("SSH-2.0-1.29 sshlib: x\r\n");
  EXPECT_EQ(link.wire, "SSH-2.0-1.29 sshlib: x\r\n");
  EXPECT_EQ(link.sendState.outgoingSequence, 0u);
}

TEST(PacketTest, Framing) {
  static const struct {
    unsigned blockSize;
    bool lengthInClear;
    std::size_t payload;
    uint32_t packetLength;
    uint8_t padding;
  } kCases[] = {
      {8, false, 0, 12, 11},  {8, false, 3, 12, 8},   {8, false, 4, 12, 7},
      {8, false, 7, 12, 4},   {8, false, 8, 20, 11},  {16, false, 0, 12, 11},
      {16, false, 7, 12, 4},  {16, false, 8, 28, 19}, {8, true, 0, 8, 7},
      {8, true, 3, 8, 4},     {8, true, 4, 16, 11},   {16, true, 0, 16, 15},
      {16, true, 11, 16, 4},  {16, true, 12, 32, 19}, {1, false, 0, 12, 11},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.blockSize) + (c.lengthInClear ? " clear " : " ") +
                 std::to_string(c.payload));
    uint32_t packetLength = 0;
    uint8_t padding = 0;
    PacketSender::Frame(c.payload, c.blockSize, c.lengthInClear, packetLength, padding);
    EXPECT_EQ(packetLength, c.packetLength);
    EXPECT_EQ(padding, c.padding);
    EXPECT_GE(padding, 4);
    EXPECT_LE(padding, std::max(8u, c.blockSize) + 3);
  }
}

TEST(PacketTest, EmptyPayloadAtBlockSizeEightOnTheWire) {
  Link link;
  link.Send("");
  ASSERT_EQ(link.wire.size(), 16u);
  EXPECT_EQ(link.wire.substr(0, 5), std::string("\0\0\0\x0c\x0b", 5));
}

TEST(PacketTest, EveryCipherAndMacRoundTripsOneByteAtATime) {
  std::vector<std::string> ciphers, macs;
  std::string all = SupportedCiphers(true) + ",none";
  for (std::size_t at = 0, comma; at <= all.size(); at = comma + 1) {
    comma = all.find(',', at);
    if (comma == std::string::npos) comma = all.size();
    ciphers.push_back(all.substr(at, comma - at));
  }
  all = SupportedMacs(true) + ",none";
  for (std::size_t at = 0, comma; at <= all.size(); at = comma + 1) {
    comma = all.find(',', at);
    if (comma == std::string::npos) comma = all.size();
    macs.push_back(all.substr(at, comma - at));
  }
  const std::vector<std::string> payloads = {"", "x", std::string(1000, 'y'),
                                             std::string(40000, 'z'), "last"};
  for (const std::string& cipher : ciphers) {
    for (const std::string& mac : macs) {
      SCOPED_TRACE(cipher + " + " + mac);
      Link link(cipher, mac);
      for (const std::string& payload : payloads) link.Send(payload);
      const std::size_t wireSize = link.wire.size();
      link.DeliverByteByByte();
      ASSERT_EQ(link.messages, payloads);
      EXPECT_EQ(link.receiveState.incomingSequence, payloads.size());
      // The ciphers hide the payload.
      if (cipher != "none") {
        EXPECT_GT(wireSize, 41000u);
      }
    }
  }
}

TEST(PacketTest, AlteredMacOrTagIsRejectedAndNothingDelivered) {
  static const struct {
    const char* cipher;
    const char* mac;
  } kCases[] = {
      {"aes128-ctr", "hmac-sha2-256"},
      {"aes128-ctr", "hmac-sha2-256-etm@openssh.com"},
      {"aes256-ctr", "hmac-sha2-512"},
      {"aes256-ctr", "hmac-sha2-512-etm@openssh.com"},
      {"aes128-gcm@openssh.com", "none"},
      {"aes256-gcm@openssh.com", "hmac-sha2-256"},
      {"none", "hmac-sha2-256"},
      {"aes256-cbc", "hmac-sha1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.cipher) + " + " + c.mac);
    Link link(c.cipher, c.mac);
    link.Send("secret payload");
    link.wire.back() = static_cast<char>(link.wire.back() ^ 0x01);
    ExpectDisconnect([&] { link.DeliverAll(); }, "MAC check failed", 5);
    EXPECT_TRUE(link.messages.empty());
  }
}

TEST(PacketTest, FramingErrors) {
  static const struct {
    const char* name;
    std::string wire;
    const char* error;  // null: waits for more
  } kCases[] = {
      {"padding 3", PlainPacket(12, 3, 11) + std::string(32, 'm'), "padding too short"},
      {"padding above the length", PlainPacket(12, 12, 11) + std::string(32, 'm'),
       "negative payload length"},
      {"length 131068 waits for its body", PlainPacket(131068, 4, 3), nullptr},
      {"length 131072 passes the length check", PlainPacket(131072, 4, 3),
       "packet size not a multiple of cipher block size"},
      {"length 131073 fails", PlainPacket(131073, 4, 3),
       "packet length too large, may be decryption problem"},
      {"length off the block", PlainPacket(13, 4, 3),
       "packet size not a multiple of cipher block size"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // With a MAC, the padding checks must still come first.
    Link link("none", "hmac-sha2-256");
    link.wire = c.wire;
    if (c.error == nullptr) {
      link.DeliverAll();
      EXPECT_TRUE(link.messages.empty());
    } else {
      ExpectDisconnect([&] { link.DeliverAll(); }, c.error);
    }
  }
}

TEST(PacketTest, GcmAndEtmFramingErrors) {
  for (const char* cipher : {"aes128-gcm@openssh.com", "none"}) {
    SCOPED_TRACE(cipher);
    Link link(cipher, std::string(cipher) == "none" ? "hmac-sha2-256-etm@openssh.com" : "none");
    const unsigned block = std::string(cipher) == "none" ? 8 : 16;
    link.wire = PlainPacket(block + 1, 4, 0);
    ExpectDisconnect([&] { link.DeliverAll(); }, "packet size not a multiple of cipher block size");
    Link big(cipher, std::string(cipher) == "none" ? "hmac-sha2-256-etm@openssh.com" : "none");
    big.wire = PlainPacket(131072 + block, 4, 0);
    ExpectDisconnect([&] { big.DeliverAll(); },
                     "packet length too large, may be decryption problem");
    Link largest(cipher, std::string(cipher) == "none" ? "hmac-sha2-256-etm@openssh.com" : "none");
    largest.wire = PlainPacket(131072, 4, 100);
    largest.DeliverAll();
    EXPECT_TRUE(largest.messages.empty());
  }
}

TEST(PacketTest, SequenceNumbersWrap) {
  Link link("aes128-ctr", "hmac-sha2-256");
  link.sendState.outgoingSequence = 0xffffffffu;
  link.receiveState.incomingSequence = 0xffffffffu;
  link.Send("one");
  link.Send("two");
  link.DeliverAll();
  EXPECT_EQ(link.messages, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(link.sendState.outgoingSequence, 1u);
  EXPECT_EQ(link.receiveState.incomingSequence, 1u);
}

TEST(PacketTest, ZlibPacketsShareOneStream) {
  Link link("aes128-ctr", "hmac-sha2-256-etm@openssh.com", "zlib");
  const std::string text(2000, 'q');
  link.Send(text);
  const std::size_t first = link.wire.size();
  link.Send(text);
  const std::size_t second = link.wire.size() - first;
  link.DeliverByteByByte();
  EXPECT_EQ(link.messages, (std::vector<std::string>{text, text}));
  // The second packet refers back to the first one's window.
  EXPECT_LE(second, first);
}

TEST(PacketTest, ZlibBombStopsAtTheLimit) {
  Link link("none", "none", "zlib");
  // A payload just over the limit, in one small packet.
  link.Send(std::string(Compressor::kMaxPayload + 1, '\0'));
  EXPECT_LT(link.wire.size(), 2000u);
  ExpectDisconnect([&] { link.DeliverAll(); }, "decompressed packet length too large");
  EXPECT_TRUE(link.messages.empty());

  Link exact("none", "none", "zlib");
  exact.Send(std::string(Compressor::kMaxPayload, '\0'));
  exact.DeliverAll();
  ASSERT_EQ(exact.messages.size(), 1u);
  EXPECT_EQ(exact.messages[0].size(), Compressor::kMaxPayload);
}

TEST(PacketTest, TransportChecks) {
  CryptoPP::AutoSeededRandomPool random;
  TransportState client(random, nullptr, -1);
  ExpectDisconnect([&] { client.RequireServerSide(); }, "received packet meant for server");
  client.RequireClientSide();
  client.incomingState = 2;
  client.RequireIncomingState(2);
  ExpectDisconnect([&] { client.RequireIncomingState(3); },
                   "received packet inappropriate for current transport state");
  ExpectDisconnect([&] { client.RequireOutgoingState(1); },
                   "received packet inappropriate for current transport state");
  ExpectDisconnect([&] { client.SetHostKeyBlob(""); }, "unexpected end of packet");
  client.SetHostKeyBlob(std::string("\0\0\0\x0bssh-ed25519", 15) + std::string(4, '\0'));
  EXPECT_EQ(client.HostKeyAlgorithm(), "ssh-ed25519");

  const std::string five("\x05", 1);
  CryptoPP::StringStore message(five);
  ExpectDisconnect([&] { ExpectMessageNumber(message, 6); },
                   "unexpected message number 5, should be 6");
}

TEST(PacketTest, NegotiationUsesTheClientsRecord) {
  CryptoPP::AutoSeededRandomPool random;
  TransportState client(random, nullptr, -1);
  client.localKexInit.SetKexAlgorithms("curve25519-sha256,ecdh-sha2-nistp256");
  client.remoteKexInit.SetKexAlgorithms("ecdh-sha2-nistp256,curve25519-sha256");
  client.localKexInit.SetEncryptionAlgorithms("aes128-ctr", CLIENT_TO_SERVER);
  client.localKexInit.SetEncryptionAlgorithms("aes256-ctr,aes128-ctr", SERVER_TO_CLIENT);
  client.remoteKexInit.SetEncryptionAlgorithms("aes128-ctr,aes256-ctr", BOTH_DIRECTIONS);
  EXPECT_EQ(client.NegotiateKex(), "curve25519-sha256");
  EXPECT_EQ(client.NegotiateEncryption(false), "aes128-ctr");
  EXPECT_EQ(client.NegotiateEncryption(true), "aes256-ctr");
  EXPECT_EQ(client.NegotiateMac(false), "");
}

}  // namespace
}  // namespace ov::SSH
