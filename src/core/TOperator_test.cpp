#include "core/TOperator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TPasswordHash.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TIdCounter.h"
#include "testing/TBlockFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// The block as the settings file lays it out, key by key in the order of writing.
void WriteReferenceBlock(TDataFile& file, uint32_t id, const TString& password,
                         uint32_t rights) {
  file.BeginEntry("TAVRIX_OPERATOR");
  file.EndEntry(0, 0);
  file.BeginSubDir();
  WriteLongEntry(file, "TAVRIX_RIGHTS", rights);
  WriteTextEntry(file, "TAVRIX_PGID", "pg-17");
  WriteTextEntry(file, "TAVRIX_DESC", "Night shift");
  WriteLongEntry(file, "TAVRIX_AID", id);
  WriteLongEntry(file, "TAVRIX_OPSTDI", 31);
  WriteTextEntry(file, "TAVRIX_MSG", "kept as it is");
  WriteTextEntry(file, "TAVRIX_EMAIL", "a@example.org, b@example.org");
  WriteTextEntry(file, "TAVRIX_EMAILSRV", "pop.example.org");
  WriteTextEntry(file, "TAVRIX_SMS", "+4711;+4712");
  WriteByteEntry(file, "TAVRIX_ATIPS", 0);
  WriteByteEntry(file, "TAVRIX_SWIZARD", 1);
  WriteByteEntry(file, "TAVRIX_SIMPLEI", 1);
  WriteTextEntry(file, "TAVRIX_USERNAME", "Kari");
  WriteTextEntry(file, "TAVRIX_PASSWORD", password);
  WriteLongEntry(file, "TAVRIX_THOLD", 12);
  WriteTextEntry(file, "TAVRIX_OPINAME", "Kari Nordmann");
  WriteTextEntry(file, "TAVRIX_OPIPHONE", "555-1");
  WriteTextEntry(file, "TAVRIX_OPICPHON", "555-2");
  WriteTextEntry(file, "TAVRIX_OPIADDR1", "Street 1");
  WriteTextEntry(file, "TAVRIX_OPIADDR2", "Town");
  WriteTextEntry(file, "TAVRIX_OPIMISC", "on call");
  file.EndSubDir();
}

class TOperatorTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return m_dir.File(name); }

  void Load(TOperator& op, const std::string& path) {
    TDataFile file;
    ASSERT_TRUE(OpenBlockFile(file, path, TOperator::kTag));
    op.LoadSettings(file);
  }

  std::string Save(const TOperator& op, const char* name) {
    const std::string path = Path(name);
    WriteBlockFile(path, [&](TDataFile& file) { EXPECT_TRUE(op.SaveSettings(file)); });
    return path;
  }

  // The stored value of one key of the block in `path`.
  static TString StoredText(const std::string& path, const char* key) {
    TDataFile file;
    EXPECT_TRUE(OpenBlockFile(file, path, TOperator::kTag));
    EXPECT_TRUE(file.GetSubDir());
    for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
      if (name == key) return ReadTextValue(file);
    }
    return TString("<missing>");
  }

  TTempDir m_dir;
};

TEST_F(TOperatorTest, BlockRoundTripsByteForByte) {
  const uint32_t id = GetIdCounter().GetCurrent() + 300;
  const TString hash = TPasswordHash::Hash("s3cret");
  const std::string reference = Path("reference.kvd");
  WriteBlockFile(reference, [&](TDataFile& file) {
    WriteReferenceBlock(file, id, hash, TOperator::kRightSettings | TOperator::kRightAgentsRead);
  });

  TOperator op;
  Load(op, reference);
  EXPECT_EQ(op.GetId(), id);
  EXPECT_GE(GetIdCounter().GetCurrent(), id);
  EXPECT_EQ(op.GetRights(), TOperator::kRightSettings | TOperator::kRightAgentsRead);
  EXPECT_EQ(op.GetPageGateId(), "pg-17");
  EXPECT_EQ(op.GetDescription(), "Night shift");
  EXPECT_EQ(op.GetSubstituteId(), 31u);
  EXPECT_EQ(op.GetMessage(), "kept as it is");
  EXPECT_EQ(op.GetEmail(), "a@example.org, b@example.org");
  EXPECT_EQ(op.GetEmailServer(), "pop.example.org");
  EXPECT_EQ(op.GetSmsNumbers(), "+4711;+4712");
  EXPECT_FALSE(op.GetShowTips());
  EXPECT_TRUE(op.GetShowWizard());
  EXPECT_TRUE(op.GetSimpleInterface());
  EXPECT_EQ(op.GetUserName(), "Kari");
  EXPECT_EQ(op.GetPasswordHash(), hash);
  EXPECT_TRUE(op.CheckPassword("s3cret"));
  EXPECT_EQ(op.GetThreshold(), 12u);
  TString name, phone, cellular, address1, address2, other;
  op.GetInfo(name, phone, cellular, address1, address2, other);
  EXPECT_EQ(name, "Kari Nordmann");
  EXPECT_EQ(phone, "555-1");
  EXPECT_EQ(cellular, "555-2");
  EXPECT_EQ(address1, "Street 1");
  EXPECT_EQ(address2, "Town");
  EXPECT_EQ(other, "on call");

  const std::string saved = Save(op, "saved.kvd");
  EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(reference));
}

TEST_F(TOperatorTest, OlderRightsMasksAreConverted) {
  static const struct {
    uint32_t stored;
    uint32_t loaded;
  } kCases[] = {
      {0x3, 0x20 | 0x40 | 0x2000 | 0x4000},
      {0x1, 0x2000 | 0x4000},
      {0x2, 0x20 | 0x40},
      {0x2 | 0x80, 0x20 | 0x40 | 0x80},
      {0x6D45C, 0x6D45C},
      {0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    const std::string path = Path("rights.kvd");
    WriteBlockFile(path, [&](TDataFile& file) {
      WriteReferenceBlock(file, 1, TPasswordHash::Hash("x"), c.stored);
    });
    TOperator op;
    Load(op, path);
    EXPECT_EQ(op.GetRights(), c.loaded);
    EXPECT_EQ(TOperator::ConvertOldRights(c.stored), c.loaded);
  }
}

TEST_F(TOperatorTest, MissingKeysKeepTheirDefaults) {
  const std::string path = Path("sparse.kvd");
  WriteBlockFile(path, [&](TDataFile& file) {
    file.BeginEntry("TAVRIX_OPERATOR");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    WriteTextEntry(file, "TAVRIX_USERNAME", "Ola");
    WriteLongEntry(file, "TAVRIX_UNKNOWN", 99);
    file.EndSubDir();
    file.BeginEntry("AFTER");
    file.EndEntry(0, 0);
  });
  TDataFile file;
  ASSERT_TRUE(OpenBlockFile(file, path, TOperator::kTag));
  TOperator op;
  op.LoadSettings(file);
  EXPECT_EQ(op.GetUserName(), "Ola");
  EXPECT_TRUE(op.GetShowTips());
  EXPECT_FALSE(op.GetShowWizard());
  EXPECT_FALSE(op.GetSimpleInterface());
  EXPECT_EQ(op.GetId(), 0u);
  EXPECT_EQ(op.GetRights(), 0u);
  EXPECT_FALSE(op.HasPassword());
  EXPECT_FALSE(op.CheckPassword(""));
  // The walk goes on at the block's own level.
  EXPECT_EQ(file.GetNext(), "AFTER");
}

TEST_F(TOperatorTest, ClearPasswordOfAnOlderFileIsHashedOnLoad) {
  const std::string path = Path("legacy.kvd");
  WriteBlockFile(path, [&](TDataFile& file) {
    WriteReferenceBlock(file, 5, TString("Open Sesame"), 0);
  });
  TOperator op;
  Load(op, path);
  EXPECT_TRUE(TPasswordHash::IsHashed(op.GetPasswordHash()));
  EXPECT_EQ(op.GetPasswordHash().Find("Open Sesame"), -1);
  EXPECT_TRUE(op.CheckPassword("Open Sesame"));
  EXPECT_FALSE(op.CheckPassword("open sesame"));

  const std::string saved = Save(op, "saved.kvd");
  const TString stored = StoredText(saved, "TAVRIX_PASSWORD");
  EXPECT_TRUE(TPasswordHash::IsHashed(stored));
  EXPECT_EQ(stored.Find("Open Sesame"), -1);

  // An empty clear password of an older file stays a (hashed) empty password.
  WriteBlockFile(path, [&](TDataFile& file) { WriteReferenceBlock(file, 5, "", 0); });
  TOperator empty;
  Load(empty, path);
  EXPECT_TRUE(empty.HasPassword());
  EXPECT_TRUE(empty.CheckPassword(""));
  EXPECT_FALSE(empty.CheckPassword("x"));
}

TEST_F(TOperatorTest, SetPasswordKeepsOnlyTheHash) {
  TOperator op;
  EXPECT_FALSE(op.CheckPassword(""));
  op.SetPassword("Bexlo");
  EXPECT_TRUE(op.HasPassword());
  EXPECT_TRUE(op.CheckPassword("Bexlo"));
  EXPECT_FALSE(op.CheckPassword("bexlo"));
  EXPECT_FALSE(op.CheckPassword(nullptr));
  EXPECT_EQ(op.GetPasswordHash().Find("Bexlo"), -1);

  TOperator copy;
  copy.SetPasswordHash(op.GetPasswordHash());
  EXPECT_TRUE(copy.CheckPassword("Bexlo"));
}

TEST_F(TOperatorTest, EmailAndSmsListsFollowTheTokenRules) {
  static const struct {
    const char* text;
    std::vector<std::string> tokens;
  } kCases[] = {
      {"a@x.org, b@x.org", {"a@x.org", " b@x.org"}},
      {"a@x.org,,;b@x.org", {"a@x.org", "b@x.org"}},
      {"  a@x.org ;b@x.org  ", {"a@x.org ", "b@x.org"}},
      {"", {}},
      {",;", {}},
      {"single", {"single"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TOperator op;
    op.SetEmail(c.text);
    op.SetSmsNumbers(c.text);
    TPtrArray<TString> emails;
    TPtrArray<TString> numbers;
    op.GetEmailList(emails);
    op.GetSmsNumberList(numbers);
    std::vector<std::string> gotEmails;
    std::vector<std::string> gotNumbers;
    for (const TString& e : emails) gotEmails.push_back(e.Str());
    for (const TString& n : numbers) gotNumbers.push_back(n.Str());
    EXPECT_EQ(gotEmails, c.tokens);
    EXPECT_EQ(gotNumbers, c.tokens);
  }
}

TEST_F(TOperatorTest, SetInfoLeavesNullFieldsUnchanged) {
  TOperator op;
  op.SetInfo("Name", "Phone", "Cell", "A1", "A2", "Other");
  op.SetInfo(nullptr, "New phone", nullptr, nullptr, "", nullptr);
  TString name, phone, cellular, address1, address2, other;
  op.GetInfo(name, phone, cellular, address1, address2, other);
  EXPECT_EQ(name, "Name");
  EXPECT_EQ(phone, "New phone");
  EXPECT_EQ(cellular, "Cell");
  EXPECT_EQ(address1, "A1");
  EXPECT_EQ(address2, "");
  EXPECT_EQ(other, "Other");
}

}  // namespace
}  // namespace ov
