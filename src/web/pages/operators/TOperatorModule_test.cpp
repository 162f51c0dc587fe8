// The operator module's login check and rights look-ups over a fake page context (no
// manager): exact names and passwords, empty and never-set passwords, a held operators lock,
// two operators of one name, rights by id and name, deleted operators and the quick-login key.
#include "web/pages/operators/TOperatorModule.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TPasswordHash.h"
#include "foundation/TIdCounter.h"
#include "foundation/TWriteGuard.h"
#include "testing/TFakePageContext.h"
#include "testing/THeldLock.h"

namespace ov {
namespace {

constexpr uint32_t kShortLockMs = 50;
constexpr uint32_t kLockTimeoutMs = 9000;

class TOperatorModuleTest : public ::testing::Test {
 protected:
  TOperator* AddOperator(const char* login, const char* password, uint32_t rights) {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    if (password != nullptr) op->SetPassword(password);
    op->SetRights(rights);
    TWriteGuard operators(Core().GetModel().GetOperatorStore().GetOperatorLock());
    EXPECT_TRUE(operators.Lock(kLockTimeoutMs));
    EXPECT_TRUE(Core().GetModel().GetOperatorStore().AddOperator(op.Get()));
    return op.Get();
  }
  // A second operator of a name already taken, as a settings file may hold one.
  void AddDuplicate(const char* login, const char* password, uint32_t rights) {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    op->SetPassword(password);
    op->SetRights(rights);
    op->SetId(GetIdCounter().NextId());
    TWriteGuard operators(Core().GetModel().GetOperatorStore().GetOperatorLock());
    EXPECT_TRUE(operators.Lock(kLockTimeoutMs));
    Core().GetModel().GetOperatorStore().AddLoadedOperator(op.Get());
  }
  void DeleteOperator(uint32_t id) {
    TListLocks locks(Core().GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite},
                                             {TListLocks::kOperatorGroups, TListLocks::kWrite}});
    ASSERT_TRUE(locks.Lock(kLockTimeoutMs));
    // What the module sees of the manager's delete: the operator gone from the store.
    ASSERT_TRUE(Core().GetModel().GetOperatorStore().RemoveOperator(id));
  }
  TFakePageContext& Core() { return m_context; }

  TFakePageContext m_context;
  TOperatorModule m_module{m_context, kShortLockMs};
};

TEST_F(TOperatorModuleTest, LoginTable) {
  TOperator* admin = AddOperator("Admin", "Bexlo", 0x40000 | 0x100);
  admin->SetThreshold(2);
  admin->SetShowWizard(true);
  admin->SetShowTips(false);
  admin->SetSimpleInterface(true);
  AddOperator("empty", "", 0x20);
  AddOperator("unset", nullptr, 0x20);
  AddOperator("twin", "first", 0x20);
  AddDuplicate("twin", "second", 0x40);

  const struct {
    const char* name;
    const char* password;
    bool accepted;
    uint32_t rights;
  } kCases[] = {
      {"Admin", "Bexlo", true, 0x40000 | 0x100},
      {"Admin", "bexlo", false, 0},   // the password in another case
      {"admin", "Bexlo", false, 0},   // the name in another case
      {"Admin ", "Bexlo", false, 0},  // names are not trimmed here
      {"Admin", "", false, 0},
      {"ghost", "Bexlo", false, 0},   // no such operator: the same answer
      {"empty", "", true, 0x20},      // a password set to the empty text
      {"empty", "x", false, 0},
      {"unset", "", false, 0},        // a password never set matches nothing
      {"twin", "first", true, 0x20},  // the first of two of one name logs in
      {"twin", "second", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password);
    TOperatorLoginCheck::TLoginInfo info;
    TString error;
    EXPECT_EQ(m_module.Login(c.name, c.password, info, error), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(info.m_rights, c.rights);
      EXPECT_TRUE(error.IsEmpty());
    } else {
      EXPECT_EQ(error.Str(), TOperatorLoginCheck::kLoginFailed);
    }
  }
  TOperatorLoginCheck::TLoginInfo info;
  TString error;
  ASSERT_TRUE(m_module.Login("Admin", "Bexlo", info, error));
  EXPECT_EQ(info.m_compressionKb, 2u);
  EXPECT_TRUE(info.m_showSetupGuide);
  EXPECT_FALSE(info.m_showTips);
  EXPECT_TRUE(info.m_simpleInterface);
}

TEST_F(TOperatorModuleTest, HeldOperatorsLockGivesTheLockText) {
  AddOperator("Admin", "Bexlo", 0x40000);
  THeldLock held(Core().GetModel().GetOperatorStore().GetOperatorLock());
  TOperatorLoginCheck::TLoginInfo info;
  TString error;
  EXPECT_FALSE(m_module.Login("Admin", "Bexlo", info, error));
  EXPECT_EQ(error.Str(), TOperatorLoginCheck::kLocked);
  error = TString();
  EXPECT_EQ(m_module.GetOperatorRights("Admin", error, false), 0u);
  EXPECT_EQ(error.Str(), TOperatorLoginCheck::kLocked);
  error = TString();
  EXPECT_EQ(m_module.GetOperatorIdByName("Admin", error), -1);
  EXPECT_EQ(error.Str(), TOperatorLoginCheck::kLocked);
  error = TString();
  EXPECT_FALSE(m_module.OperatorHasRightByName("Admin", 0x40000, error));
  EXPECT_EQ(error.Str(), TOperatorLoginCheck::kLocked);
  EXPECT_FALSE(m_module.OperatorExists("Admin"));
}

TEST_F(TOperatorModuleTest, RightsAndDeletedOperators) {
  const uint32_t reader = AddOperator("reader", "pw", 0x2000)->GetId();
  const uint32_t writer = AddOperator("writer", "pw", 0x4000)->GetId();
  const uint32_t objects = AddOperator("objects", "pw", 0x20)->GetId();
  const uint32_t gone = AddOperator("gone", "pw", 0x4000)->GetId();
  DeleteOperator(gone);

  const struct {
    uint32_t id;
    const char* name;
    bool has;
  } kCases[] = {
      {reader, "reader", true}, {writer, "writer", true}, {objects, "objects", false},
      {gone, "gone", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString error;
    EXPECT_EQ(m_module.OperatorHasRight(c.id, 0x2000 | 0x4000, error), c.has);
    EXPECT_EQ(m_module.OperatorHasRightByName(c.name, 0x2000 | 0x4000, error), c.has);
    EXPECT_TRUE(error.IsEmpty());
  }

  TString error;
  EXPECT_EQ(m_module.GetOperatorRights("writer", error, false), 0x4000u);
  EXPECT_EQ(m_module.GetOperatorIdByName("writer", error), static_cast<int64_t>(writer));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(m_module.GetOperatorRights("gone", error, true), 0u);
  EXPECT_EQ(error.Str(), TOperatorLoginCheck::kOperatorDeleted);
  error = TString();
  EXPECT_EQ(m_module.GetOperatorIdByName("gone", error), -1);
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_TRUE(m_module.OperatorExists("writer"));
  EXPECT_FALSE(m_module.OperatorExists("Writer"));
  EXPECT_FALSE(m_module.OperatorExists("gone"));
}

TEST_F(TOperatorModuleTest, QuickLoginKey) {
  TOperator* wall = AddOperator("wall", "pw", 0x100);
  AddOperator("nokey", "pw", 0x100);
  const TString key = wall->MakeQuickLoginKey();
  // Every answer computes exactly one key digest: a missing operator or key is checked
  // against a decoy, so a refusal takes as long as a wrong key.
  const struct {
    const char* name;
    TString key;
    bool accepted;
  } kCases[] = {
      {"wall", key, true},   {"wall", "0123", false}, {"nokey", "", false},
      {"nokey", key, false}, {"ghost", key, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = TPasswordHash::GetKeyDigestCount();
    EXPECT_EQ(m_module.CheckQuickLoginKey(c.name, c.key), c.accepted);
    EXPECT_EQ(TPasswordHash::GetKeyDigestCount() - before, 1u);
  }
}

TEST_F(TOperatorModuleTest, GroupOfOtherModules) {
  const uint32_t member = AddOperator("member", "pw", 0)->GetId();
  const uint32_t group = m_context.AddOperatorGroup("ops", {member});
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetGroup(group, result, error)) << error.Str();
  TString value;
  ASSERT_TRUE(result.GetValue("groupname", &value));
  EXPECT_EQ(value.Str(), "ops");
  ASSERT_TRUE(result.GetValue("operatorid", &value));
  EXPECT_EQ(value.Str(), std::to_string(member));
  EXPECT_FALSE(m_module.GetGroup(group + 1000, result, error));
  EXPECT_EQ(error.Str(), "Group not found");
}

}  // namespace
}  // namespace ov
