// The quick-login access key of an operator: made at random, kept only as a hash, written
// behind the other keys of the block only once it exists.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/TOperator.h"
#include "core/TPasswordHash.h"
#include "foundation/DataFileEntries.h"
#include "testing/TBlockFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// The keys of the block in `path`, in the order they are stored, and the key's stored value.
std::string KeysOf(const std::string& path, TString* keyValue) {
  TDataFile file;
  EXPECT_TRUE(OpenBlockFile(file, path, TOperator::kTag));
  EXPECT_TRUE(file.GetSubDir());
  std::string keys;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    keys += name.Str() + " ";
    if (name == "TAVRIX_QLKEY") *keyValue = ReadTextValue(file);
  }
  return keys;
}

TEST(TOperatorQuickLoginKeyTest, QuickLoginKeyIsKeptHashedAndWrittenLast) {
  TTempDir dir;
  TOperator op;
  op.SetUserName("wall");
  EXPECT_FALSE(op.HasQuickLoginKey());
  EXPECT_FALSE(op.CheckQuickLoginKey(""));

  const std::string without = dir.File("without.kvd");
  WriteBlockFile(without, [&](TDataFile& file) { op.SaveSettings(file); });
  TString stored;
  const std::string keysWithout = KeysOf(without, &stored);
  EXPECT_EQ(keysWithout.find("TAVRIX_QLKEY"), std::string::npos);

  const TString key = op.MakeQuickLoginKey();
  ASSERT_EQ(key.GetLength(), 32);
  EXPECT_EQ(key.Str().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(op.CheckQuickLoginKey(key));
  EXPECT_FALSE(op.CheckQuickLoginKey(""));
  EXPECT_FALSE(op.CheckQuickLoginKey((key.Str() + "0").c_str()));

  const std::string with = dir.File("with.kvd");
  WriteBlockFile(with, [&](TDataFile& file) { op.SaveSettings(file); });
  EXPECT_EQ(KeysOf(with, &stored), keysWithout + "TAVRIX_QLKEY ");
  // A salted SHA-256: the key is 128 random bits, nothing a slow derivation must protect.
  EXPECT_EQ(stored.Str().rfind(TPasswordHash::kKeyPrefix, 0), 0u) << stored.Str();
  EXPECT_EQ(stored.GetLength(), 8 + 32 + 1 + 64);
  EXPECT_EQ(stored.Str().find(key.Str()), std::string::npos);

  TOperator loaded;
  TDataFile file;
  ASSERT_TRUE(OpenBlockFile(file, with, TOperator::kTag));
  loaded.LoadSettings(file);
  EXPECT_TRUE(loaded.CheckQuickLoginKey(key));

  // A new key replaces the old one.
  const TString second = op.MakeQuickLoginKey();
  EXPECT_NE(second, key);
  EXPECT_FALSE(op.CheckQuickLoginKey(key));
  op.ClearQuickLoginKey();
  EXPECT_FALSE(op.CheckQuickLoginKey(second));
}

TEST(TOperatorQuickLoginKeyTest, ClearTextInTheKeyEntryIsNoKey) {
  TTempDir dir;
  const std::string path = dir.File("clear.kvd");
  WriteBlockFile(path, [&](TDataFile& file) {
    file.BeginEntry(TOperator::kTag);
    file.EndEntry(0, 0);
    file.BeginSubDir();
    WriteTextEntry(file, "TAVRIX_USERNAME", "wall");
    WriteTextEntry(file, "TAVRIX_QLKEY", "guessable");
    file.EndSubDir();
  });
  TOperator op;
  TDataFile file;
  ASSERT_TRUE(OpenBlockFile(file, path, TOperator::kTag));
  op.LoadSettings(file);
  EXPECT_FALSE(op.HasQuickLoginKey());
  EXPECT_FALSE(op.CheckQuickLoginKey("guessable"));
}

}  // namespace
}  // namespace ov
