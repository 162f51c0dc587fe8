#include "clients/ssh/KexInitInfo.h"

#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include "clients/ssh/SshError.h"

namespace ov::SSH {
namespace {

TEST(KexInitInfoTest, NegotiationFollowsTheClientsOrder) {
  static const struct {
    const char* client;
    const char* server;
    const char* chosen;
  } kCases[] = {
      {"aes256-cbc,blowfish-cbc", "blowfish-cbc,aes256-cbc", "aes256-cbc"},
      {"aes256-cbc,blowfish-cbc", "3des-cbc", ""},
      {"aes256", "aes256-ctr", ""},
      {"hmac-sha2-256", "hmac-sha2-256-etm@openssh.com,hmac-sha2-256", "hmac-sha2-256"},
      {"", "none", ""},
      {"none", "", ""},
      {",zlib", "zlib", "zlib"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.client) + " / " + c.server);
    EXPECT_EQ(NegotiateAlgorithm(c.client, c.server), c.chosen);
  }
}

TEST(KexInitInfoTest, SettersHonourTheDirection) {
  static const struct {
    int direction;
    bool clientToServer;
    bool serverToClient;
  } kCases[] = {
      {CLIENT_TO_SERVER, true, false},
      {SERVER_TO_CLIENT, false, true},
      {BOTH_DIRECTIONS, true, true},
      {7, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.direction);
    KexInitInfo info;
    info.SetMacAlgorithms("hmac-sha2-256", c.direction);
    info.SetEncryptionAlgorithms("aes128-ctr", c.direction);
    info.SetCompressionAlgorithms("zlib", c.direction);
    EXPECT_EQ(info.mac_algorithms_client_to_server.empty(), !c.clientToServer);
    EXPECT_EQ(info.mac_algorithms_server_to_client.empty(), !c.serverToClient);
    EXPECT_EQ(info.encryption_algorithms_client_to_server.empty(), !c.clientToServer);
    EXPECT_EQ(info.encryption_algorithms_server_to_client.empty(), !c.serverToClient);
    EXPECT_EQ(info.compression_algorithms_client_to_server.empty(), !c.clientToServer);
    EXPECT_EQ(info.compression_algorithms_server_to_client.empty(), !c.serverToClient);
  }
}

TEST(KexInitInfoTest, WriteAndReadRoundTrip) {
  KexInitInfo out;
  for (std::size_t i = 0; i < out.cookie.size(); ++i) out.cookie[i] = static_cast<uint8_t>(i);
  out.SetKexAlgorithms("curve25519-sha256,diffie-hellman-group14-sha256");
  out.SetHostKeyAlgorithms("ssh-ed25519");
  out.SetEncryptionAlgorithms("aes128-ctr", BOTH_DIRECTIONS);
  out.SetMacAlgorithms("hmac-sha2-256", BOTH_DIRECTIONS);
  out.SetCompressionAlgorithms("none,zlib", BOTH_DIRECTIONS);
  out.first_kex_packet_follows = true;
  std::string wire;
  CryptoPP::StringSink sink(wire);
  out.Write(sink);
  ASSERT_EQ(static_cast<uint8_t>(wire[0]), kMsgKexInit);

  CryptoPP::StringStore source(wire);
  KexInitInfo in;
  in.Read(source);
  EXPECT_EQ(in.payload, wire);
  EXPECT_EQ(in.cookie, out.cookie);
  EXPECT_EQ(in.kex_algorithms, out.kex_algorithms);
  EXPECT_EQ(in.server_host_key_algorithms, "ssh-ed25519");
  EXPECT_EQ(in.mac_algorithms_server_to_client, "hmac-sha2-256");
  EXPECT_EQ(in.compression_algorithms_client_to_server, "none,zlib");
  EXPECT_EQ(in.languages_client_to_server, "");
  EXPECT_TRUE(in.first_kex_packet_follows);
}

TEST(KexInitInfoTest, MalformedMessagesAreProtocolErrors) {
  KexInitInfo sample;
  sample.SetKexAlgorithms("curve25519-sha256");
  std::string wire;
  CryptoPP::StringSink sink(wire);
  sample.Write(sink);
  static const struct {
    const char* name;
    std::size_t keep;  // bytes of the message kept
    char number;
    const char* description;
  } kCases[] = {
      {"wrong message number", 0, 21, "unexpected message number 21, should be 20"},
      {"cut in the cookie", 10, 20, "unexpected end of packet"},
      {"cut in a list", 25, 20, "unexpected end of packet"},
      {"no reserved field", 2, 20, "unexpected end of packet"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.keep == 0 ? wire : wire.substr(0, c.keep);
    if (c.keep == 2) bytes = wire.substr(0, wire.size() - 2);
    bytes[0] = c.number;
    CryptoPP::StringStore source(bytes);
    KexInitInfo in;
    in.SetKexAlgorithms("unchanged");
    try {
      in.Read(source);
      ADD_FAILURE() << "no error";
    } catch (const CauseToDisconnect& e) {
      EXPECT_EQ(e.Description(), c.description);
      EXPECT_EQ(e.ReasonCode(), 2u);
    }
    EXPECT_EQ(in.kex_algorithms, "unchanged");
  }
}

}  // namespace
}  // namespace ov::SSH
