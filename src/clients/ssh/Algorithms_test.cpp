#include "clients/ssh/Algorithms.h"

#include <cryptopp/filters.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include "clients/ssh/Wire.h"

namespace ov::SSH {
namespace {

KeyMaterial Keys(const char* hash) {
  KeyMaterial keys;
  keys.K = CryptoPP::Integer("0xfedcba9876543210");
  keys.H.Assign(reinterpret_cast<const CryptoPP::byte*>("HHHHHHHHHHHHHHHHHHHH"), 20);
  keys.sessionId.Assign(reinterpret_cast<const CryptoPP::byte*>("SSSSSSSSSSSSSSSSSSSS"), 20);
  keys.hash = hash;
  return keys;
}

template <class Hash>
std::string Digest(const std::string& data) {
  std::string out;
  Hash hash;
  CryptoPP::StringSource(data, true, new CryptoPP::HashFilter(hash, new CryptoPP::StringSink(out)));
  return out;
}

TEST(AlgorithmsTest, KeyDerivationChainsDigests) {
  const KeyMaterial keys = Keys("sha1");
  const std::string k = EncodeMpint(keys.K);
  const std::string h(20, 'H'), session(20, 'S');
  const std::string k1 = Digest<CryptoPP::SHA1>(k + h + "C" + session);
  const std::string k2 = Digest<CryptoPP::SHA1>(k + h + k1);
  const CryptoPP::SecByteBlock derived = DeriveKey(keys, 'C', 32);
  ASSERT_EQ(derived.size(), 32u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(derived.data()), 32),
            (k1 + k2).substr(0, 32));

  const KeyMaterial keys256 = Keys("sha256");
  const CryptoPP::SecByteBlock derived256 = DeriveKey(keys256, 'A', 16);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(derived256.data()), 16),
            Digest<CryptoPP::SHA256>(k + h + "A" + session).substr(0, 16));
}

TEST(AlgorithmsTest, ShortHmacSha1KeyForOldServers) {
  static const struct {
    const char* software;
    const char* comments;
    bool shortKey;
  } kCases[] = {
      {"2.2", "SSH Secure Shell (non-commercial)", true},
      {"2.0.13", "F-SECURE SSH 2.0", true},
      {"2.3.0", "SSH Secure Shell", true},
      {"2.4.0", "SSH Secure Shell", false},
      {"2.0.13", "OpenSSH", false},
      {"2.22", "SSH Secure Shell", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.software) + " " + c.comments);
    EXPECT_EQ(UsesShortHmacSha1Key(VersionInfo("2.0", c.software, c.comments, "")), c.shortKey);
  }
}

TEST(AlgorithmsTest, UnknownNamesRaise) {
  const KeyMaterial keys = Keys("sha1");
  Cipher cipher;
  Mac mac;
  Compressor compressor;
  static const struct {
    int kind;
    const char* name;
    const char* text;
  } kCases[] = {
      {0, "des-cbc", "SSH::Cipher: unsupported cipher type"},
      {0, "AES128-CTR", "SSH::Cipher: unsupported cipher type"},
      {1, "hmac-sha1-etm@openssh.com", "SSH::Mac: unsupported MAC algorithm"},
      {1, "umac-64@openssh.com", "SSH::Mac: unsupported MAC algorithm"},
      {2, "zlib@openssh.com", "SSH::Compressor: unsupported compression algorithm"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      if (c.kind == 0) cipher.Create(c.name, keys, false, false);
      if (c.kind == 1) mac.Create(c.name, keys, false, true, VersionInfo());
      if (c.kind == 2) compressor.Create(c.name, true);
      ADD_FAILURE() << "accepted";
    } catch (const CryptoPP::Exception& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST(AlgorithmsTest, CipherBlockSizes) {
  const KeyMaterial keys = Keys("sha1");
  static const struct {
    const char* name;
    unsigned blockSize;
  } kCases[] = {{"none", 1},         {"aes128-ctr", 16},   {"aes256-gcm@openssh.com", 16},
                {"arcfour", 1},      {"3des-cbc", 8},      {"blowfish-cbc", 8},
                {"cast128-cbc", 8},  {"twofish-cbc", 16}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Cipher cipher;
    cipher.Create(c.name, keys, true, false);
    EXPECT_EQ(cipher.BlockSize(), c.blockSize);
  }
}

TEST(AlgorithmsTest, TwofishNamesGiveTheSameCipher) {
  const KeyMaterial keys = Keys("sha1");
  Cipher a, b;
  a.Create("twofish-cbc", keys, false, false);
  b.Create("twofish256-cbc", keys, false, false);
  std::string x(32, 'p'), y(32, 'p');
  a.Process(reinterpret_cast<uint8_t*>(x.data()), x.size());
  b.Process(reinterpret_cast<uint8_t*>(y.data()), y.size());
  EXPECT_EQ(x, y);
  EXPECT_NE(x, std::string(32, 'p'));
}

TEST(AlgorithmsTest, SupportedListsOfferLegacyOnlyWhenAsked) {
  EXPECT_FALSE(NameListContains(SupportedCiphers(false), "aes256-cbc"));
  EXPECT_TRUE(NameListContains(SupportedCiphers(true), "aes256-cbc"));
  EXPECT_EQ(SupportedCiphers(true).find(SupportedCiphers(false)), 0u);
  EXPECT_FALSE(NameListContains(SupportedMacs(false), "hmac-sha1"));
  EXPECT_TRUE(NameListContains(SupportedMacs(true), "hmac-md5-96"));
  EXPECT_FALSE(NameListContains(SupportedCiphers(true), "none"));
  EXPECT_FALSE(NameListContains(SupportedMacs(true), "none"));
}

}  // namespace
}  // namespace ov::SSH
