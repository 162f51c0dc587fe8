#include "app/TCoreOperatorLogin.h"

#include <gtest/gtest.h>

#include "core/TOperator.h"
#include "core/TPasswordHash.h"
#include "core/TTavrixCore.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

class TCoreOperatorLoginTest : public ::testing::Test {
 protected:
  TCoreOperatorLoginTest() : m_root(true), m_factory(m_recorder), m_core(m_factory) {}

  TOperator* AddOperator(const char* login, const char* password, uint32_t rights) {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    op->SetPassword(password);
    op->SetRights(rights);
    EXPECT_TRUE(m_core.AddOperator(op.Get()));
    return op.Get();
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  TTavrixCore m_core;
  TCoreOperatorLogin m_check{m_core};
};

TEST_F(TCoreOperatorLoginTest, LoginChecksNameAndPasswordExactly) {
  TOperator* admin = AddOperator("Admin", "Bexlo", 0x40000 | 0x100);
  admin->SetThreshold(2);
  admin->SetShowWizard(true);
  admin->SetShowTips(false);
  admin->SetSimpleInterface(true);
  AddOperator("viewer", "pw", 0x20);

  TOperatorLoginCheck::TLoginInfo info;
  TString error;
  ASSERT_TRUE(m_check.Login("Admin", "Bexlo", info, error)) << error.Str();
  EXPECT_EQ(info.m_rights, 0x40000u | 0x100u);
  EXPECT_EQ(info.m_compressionKb, 2u);
  EXPECT_TRUE(info.m_showSetupGuide);
  EXPECT_FALSE(info.m_showTips);
  EXPECT_TRUE(info.m_simpleInterface);

  static const struct {
    const char* name;
    const char* password;
  } kRefused[] = {{"Admin", "bexlo"}, {"admin", "Bexlo"}, {"Admin ", "Bexlo"},
                  {"Admin", ""},      {"ghost", "Bexlo"}, {"", ""}};
  for (const auto& c : kRefused) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password);
    error = TString();
    EXPECT_FALSE(m_check.Login(c.name, c.password, info, error));
    EXPECT_EQ(error.Str(), TOperatorLoginCheck::kLoginFailed);
  }
}

TEST_F(TCoreOperatorLoginTest, RightsExistenceAndQuickLoginKey) {
  TOperator* wall = AddOperator("wall", "pw", 0x100);
  AddOperator("nokey", "pw", 0x100);
  const TString key = wall->MakeQuickLoginKey();

  TString error;
  EXPECT_EQ(m_check.GetOperatorRights("wall", error, false), 0x100u);
  EXPECT_EQ(m_check.GetOperatorRights("ghost", error, true), 0u);
  EXPECT_EQ(error.Str(), TOperatorLoginCheck::kOperatorDeleted);
  EXPECT_TRUE(m_check.OperatorExists("wall"));
  EXPECT_FALSE(m_check.OperatorExists("Wall"));

  // Every answer computes exactly one key digest: a missing operator or key is checked
  // against a decoy, so a refusal takes as long as a wrong key.
  const struct {
    const char* name;
    TString key;
    bool accepted;
  } kCases[] = {
      {"wall", key, true},
      {"wall", "0123", false},
      {"nokey", "", false},
      {"nokey", key, false},
      {"ghost", key, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = TPasswordHash::GetKeyDigestCount();
    EXPECT_EQ(m_check.CheckQuickLoginKey(c.name, c.key), c.accepted);
    EXPECT_EQ(TPasswordHash::GetKeyDigestCount() - before, 1u);
  }
}

}  // namespace
}  // namespace ov
