#include "core/TPasswordHash.h"

#include <string>

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(TPasswordHashTest, HashVerifiesItsOwnPasswordOnly) {
  const TString stored = TPasswordHash::Hash("Bexlo");
  EXPECT_TRUE(TPasswordHash::IsHashed(stored));
  EXPECT_EQ(stored.Find("Bexlo"), -1);
  EXPECT_TRUE(TPasswordHash::Verify("Bexlo", stored));
  static const char* const kWrong[] = {"bexlo", "Bexlo ", "Bexl", "", "BexloBexlo"};
  for (const char* wrong : kWrong) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(TPasswordHash::Verify(wrong, stored));
  }
}

TEST(TPasswordHashTest, EachHashHasItsOwnSalt) {
  const TString first = TPasswordHash::Hash("same");
  const TString second = TPasswordHash::Hash("same");
  EXPECT_NE(first, second);
  EXPECT_TRUE(TPasswordHash::Verify("same", first));
  EXPECT_TRUE(TPasswordHash::Verify("same", second));
}

TEST(TPasswordHashTest, StoredFormCarriesIterationsSaltAndHash) {
  const TString stored = TPasswordHash::Hash("x");
  const std::string text = stored.Str();
  const std::string prefix = std::string(TPasswordHash::kPrefix) +
                             std::to_string(TPasswordHash::kIterations) + "$";
  ASSERT_EQ(text.rfind(prefix, 0), 0u);
  const std::string rest = text.substr(prefix.size());
  const size_t dollar = rest.find('$');
  ASSERT_NE(dollar, std::string::npos);
  EXPECT_EQ(dollar, static_cast<size_t>(2 * TPasswordHash::kSaltBytes));
  EXPECT_EQ(rest.size() - dollar - 1, static_cast<size_t>(2 * TPasswordHash::kHashBytes));
}

TEST(TPasswordHashTest, MalformedOrClearValuesNeverMatch) {
  static const char* const kStored[] = {
      "pw",                                      // a clear value
      "",                                        // nothing
      "$pbkdf2-sha256$",                         // prefix only
      "$pbkdf2-sha256$1$73616c74",               // no hash
      "$pbkdf2-sha256$0$73616c74$00",            // no iterations
      "$pbkdf2-sha256$99999999$73616c74$00",     // beyond the limit
      "$pbkdf2-sha256$x$73616c74$00",            // not a number
      "$pbkdf2-sha256$1$7361zz74$00",            // salt not hex
      "$pbkdf2-sha256$1$73616c7$00",             // odd salt
      "$pbkdf2-sha256$1$73616c74$abcd",          // hash too short
      "$pbkdf2-sha256$1$$00",                    // empty salt
  };
  for (const char* stored : kStored) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(TPasswordHash::Verify("pw", TString(stored)));
    EXPECT_FALSE(TPasswordHash::Verify(stored, TString(stored)));
  }
}

TEST(TPasswordHashTest, KnownVectorVerifies) {
  // RFC 7914 section 11: PBKDF2-HMAC-SHA256, P = "passwd", S = "salt", c = 1, first 32 bytes.
  const TString stored(
      "$pbkdf2-sha256$1$73616c74$"
      "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  EXPECT_TRUE(TPasswordHash::Verify("passwd", stored));
  EXPECT_FALSE(TPasswordHash::Verify("passwe", stored));
}

TEST(TPasswordHashTest, WipeEmptiesTheText) {
  TString secret("clear text");
  TPasswordHash::Wipe(secret);
  EXPECT_TRUE(secret.IsEmpty());
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

TEST(TPasswordHashTest, KeyHashesVerifyTheirKeyOnly) {
  const char* const key = "0123456789abcdef0123456789abcdef";
  const TString stored = TPasswordHash::HashKey(key);
  EXPECT_NE(stored, TPasswordHash::HashKey(key));  // salted
  static const struct {
    TString stored;
    const char* key;
    bool matches;
  } kCases[] = {
      {stored, key, true},
      {stored, "0123456789abcdef0123456789abcdeF", false},
      {stored, "", false},
      // Keys made by older versions were stored in the password form; they still work.
      {TPasswordHash::Hash(key), key, true},
      {TPasswordHash::Hash(key), "x", false},
      {"$sha256$", key, false},
      {"$sha256$00$00", key, false},
      {TString("$sha256$zz$" + std::string(64, '0')), key, false},
      {key, key, false},
      {"", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored.Str());
    EXPECT_EQ(TPasswordHash::VerifyKey(c.key, c.stored), c.matches);
  }
}

}  // namespace
}  // namespace ov
