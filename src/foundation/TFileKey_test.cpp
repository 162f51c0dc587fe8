#include "foundation/TFileKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "foundation/TKeyValueFile.h"

namespace ov {
namespace {

TEST(TFileKeyTest, ParsesHexKeysAndRefusesTheRest) {
  static const struct {
    const char* text;
    bool ok;
  } kCases[] = {
      {"3e91c45a0f7be268b914d3862cf05da7", true},
      {"  3E91C45A0F7BE268B914D3862CF05DA7 \r\n", true},
      {"3e91c45a0f7be268b914d3862cf05d", false},      // too short
      {"3e91c45a0f7be268b914d3862cf05da7aa", false},  // too long
      {"3e91c45a0f7be268b914d3862cf05dzz", false},    // not hex
      {"3e91c45a0f7be268b900d3862cf05da7", false},    // a zero byte
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TFileKey key;
    ASSERT_TRUE(TFileKey::Parse("0123456789abcdeffedcba9876543210", &key));
    const TFileKey before = key;
    EXPECT_EQ(TFileKey::Parse(c.text, &key), c.ok);
    if (c.ok) {
      EXPECT_EQ(key, TFileKey::BuiltIn());
    } else {
      EXPECT_EQ(key, before);
    }
  }
}

TEST(TFileKeyTest, MissingSettingMeansTheBuiltInKey) {
  TFileKey key;
  ASSERT_TRUE(TFileKey::Parse("0123456789abcdeffedcba9876543210", &key));
  EXPECT_TRUE(TFileKey::FromSetting("", &key));
  EXPECT_EQ(key, TFileKey::BuiltIn());
  EXPECT_TRUE(TFileKey::FromSetting("0123456789abcdeffedcba9876543210", &key));
  EXPECT_NE(key, TFileKey::BuiltIn());
  EXPECT_FALSE(TFileKey::FromSetting("secret", &key));
}

TEST(TFileKeyTest, ReadFromInitCfg) {
  TKeyValueFile config;
  config.Parse(
      "# settings\nwebserver_port=8080\nDATAFILE_KEY = 0123456789abcdeffedcba9876543210\n");
  TFileKey key;
  ASSERT_TRUE(TFileKey::FromConfig(config, &key));
  TFileKey expected;
  ASSERT_TRUE(TFileKey::Parse("0123456789abcdeffedcba9876543210", &expected));
  EXPECT_EQ(key, expected);
  TKeyValueFile empty;
  ASSERT_TRUE(TFileKey::FromConfig(empty, &key));
  EXPECT_EQ(key, TFileKey::BuiltIn());
}

// The build places the default init.cfg beside the executable; it holds the key, so only the
// owner may read it, and its key is the built-in one.
TEST(TFileKeyTest, DefaultInitCfgIsPrivateAndHoldsTheBuiltInKey) {
  const std::string path = std::string(OV_BINARY_DIR) + "/bin/init.cfg";
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) GTEST_SKIP() << "init.cfg not built";
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  TKeyValueFile config;
  ASSERT_TRUE(config.Load(path.c_str()));
  EXPECT_NE(config.GetValue(TFileKey::kSettingName), "");
  TFileKey key;
  ASSERT_TRUE(TFileKey::FromConfig(config, &key));
  EXPECT_EQ(key, TFileKey::BuiltIn());
}

}  // namespace
}  // namespace ov
