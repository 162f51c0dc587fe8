#include "core/TPasswordHash.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Only in the copy of this unit that fuzz targets link, never in the program or its tests:
// one round, so an input that makes the manager hash a password (the first administrator, a
// clear password read back) costs microseconds, not a large part of a second. The stored
// form stays the same.
const std::uint32_t TPasswordHash::kIterations = 1;
#else
const std::uint32_t TPasswordHash::kIterations = 100000;
#endif

namespace {

// A settings file may be edited by hand: a huge iteration count must not stall every log-in.
constexpr std::uint32_t kMaxIterations = 10000000;
constexpr int kMaxSaltBytes = 64;

std::string ToHex(const unsigned char* bytes, int count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FromHex(std::string_view text, std::vector<unsigned char>& bytes) {
  if (text.empty() || text.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

bool ParseIterations(std::string_view text, std::uint32_t& iterations) {
  if (text.empty() || text.size() > 8) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0 || value > kMaxIterations) return false;
  iterations = value;
  return true;
}

std::atomic<std::uint64_t> g_keyDigests{0};

void DigestKey(const char* key, const unsigned char* salt, size_t saltBytes,
               unsigned char* digest) {
  g_keyDigests.fetch_add(1);
  CryptoPP::SHA256 sha;
  sha.Update(salt, saltBytes);
  sha.Update(reinterpret_cast<const CryptoPP::byte*>(key), std::strlen(key));
  sha.Final(digest);
}

}  // namespace

TString TPasswordHash::HashKey(const char* key) {
  unsigned char salt[kSaltBytes];
  CryptoPP::OS_GenerateRandomBlock(false, salt, sizeof salt);
  unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
  DigestKey(key != nullptr ? key : "", salt, sizeof salt, digest);
  std::string stored(kKeyPrefix);
  stored += ToHex(salt, kSaltBytes);
  stored += '$';
  stored += ToHex(digest, sizeof digest);
  return TString(std::move(stored));
}

bool TPasswordHash::VerifyKey(const char* key, const TString& stored) {
  if (IsHashed(stored)) return Verify(key, stored);
  const std::string_view prefix(kKeyPrefix);
  const std::string_view text = stored.View();
  if (text.substr(0, prefix.size()) != prefix) return false;
  const std::string_view rest = text.substr(prefix.size());
  const size_t dollar = rest.find('$');
  if (dollar == std::string_view::npos) return false;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> expected;
  if (!FromHex(rest.substr(0, dollar), salt) || static_cast<int>(salt.size()) > kMaxSaltBytes ||
      !FromHex(rest.substr(dollar + 1), expected) ||
      expected.size() != CryptoPP::SHA256::DIGESTSIZE) {
    return false;
  }
  unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
  DigestKey(key != nullptr ? key : "", salt.data(), salt.size(), digest);
  return CryptoPP::VerifyBufsEqual(digest, expected.data(), sizeof digest);
}

std::uint64_t TPasswordHash::GetKeyDigestCount() { return g_keyDigests.load(); }

void TPasswordHash::Derive(const char* clear, const unsigned char* salt, int saltBytes,
                           std::uint32_t iterations, unsigned char* derived) {
  const char* password = clear != nullptr ? clear : "";
  CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> pbkdf2;
  pbkdf2.DeriveKey(derived, kHashBytes, 0, reinterpret_cast<const CryptoPP::byte*>(password),
                   std::strlen(password), salt, static_cast<size_t>(saltBytes), iterations);
}

TString TPasswordHash::Hash(const char* clear) {
  unsigned char salt[kSaltBytes];
  CryptoPP::OS_GenerateRandomBlock(false, salt, sizeof salt);
  std::string stored(kPrefix);
  stored += std::to_string(kIterations);
  stored += '$';
  stored += ToHex(salt, kSaltBytes);
  stored += '$';
  unsigned char derived[kHashBytes];
  Derive(clear, salt, kSaltBytes, kIterations, derived);
  stored += ToHex(derived, kHashBytes);
  return TString(std::move(stored));
}

bool TPasswordHash::IsHashed(const TString& stored) {
  return stored.View().substr(0, std::strlen(kPrefix)) == kPrefix;
}

bool TPasswordHash::Verify(const char* clear, const TString& stored) {
  if (!IsHashed(stored)) return false;
  std::string_view rest = stored.View().substr(std::strlen(kPrefix));
  const size_t first = rest.find('$');
  if (first == std::string_view::npos) return false;
  const size_t second = rest.find('$', first + 1);
  if (second == std::string_view::npos) return false;
  std::uint32_t iterations = 0;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> expected;
  if (!ParseIterations(rest.substr(0, first), iterations) ||
      !FromHex(rest.substr(first + 1, second - first - 1), salt) ||
      static_cast<int>(salt.size()) > kMaxSaltBytes ||
      !FromHex(rest.substr(second + 1), expected) ||
      static_cast<int>(expected.size()) != kHashBytes) {
    return false;
  }
  unsigned char derived[kHashBytes];
  Derive(clear, salt.data(), static_cast<int>(salt.size()), iterations, derived);
  const bool equal = CryptoPP::VerifyBufsEqual(derived, expected.data(), kHashBytes);
  CryptoPP::SecureWipeArray(derived, kHashBytes);
  return equal;
}

void TPasswordHash::Wipe(TString& text) {
  if (text.GetLength() > 0) {
    // volatile, so the compiler cannot drop the stores to memory about to be freed.
    volatile char* data = static_cast<char*>(text);
    for (int i = 0; i < text.GetLength(); ++i) data[i] = '\0';
  }
  text = "";
}

}  // namespace ov
