// The model's operator deletes and the default administrator, run on a whole manager for
// its recording scheduler, its init.cfg and root folder, its log and its settings mark.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TModel.h"
#include "core/TPasswordHash.h"
#include "core/TTavrixCore.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TWriteGuard.h"
#include "testing/TBlockFile.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;

constexpr uint32_t kAdminRights = 0x6D45C;

class TModelOperatorsTest : public ::testing::Test {
 protected:
  TModelOperatorsTest() : m_root(true), m_factory(m_recorder) {}

  TTavrixCore& Core() {
    if (!m_core) {
      m_core = std::make_unique<TTavrixCore>(m_factory);
      m_core->GetSystemLog().SetLogObserver(
          [this](const TString& text, uint32_t) { m_messages.push_back(text.Str()); });
    }
    return *m_core;
  }

  void WriteRootFile(const char* name, const std::string& text) {
    std::ofstream(m_root.File(name)) << text;
  }

  TOperator* AddOperator(const char* login, const char* password, uint32_t rights = 0) {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    op->SetPassword(password);
    op->SetRights(rights);
    EXPECT_TRUE(Core().GetModel().GetOperatorStore().AddOperator(op.Get()));
    return op.Get();
  }

  TOperatorGroup* AddGroup(const char* name, std::initializer_list<uint32_t> members) {
    TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
    group->SetName(name);
    for (const uint32_t id : members) group->AddOperatorId(id);
    EXPECT_TRUE(Core().GetModel().GetOperatorStore().AddOperatorGroup(group.Get()));
    return group.Get();
  }

  std::vector<uint32_t> Members(const TOperatorGroup& group) const {
    std::vector<uint32_t> ids;
    for (const uint32_t id : group.GetOperatorIds()) ids.push_back(id);
    return ids;
  }

  Calls SchedulerCalls() const {
    Calls calls;
    for (const std::string& call : m_recorder.GetCallsStartingWith("scheduler: remove")) {
      calls.push_back(call);
    }
    return calls;
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  // Before the manager, which logs its stop message into it.
  std::vector<std::string> m_messages;
  std::unique_ptr<TTavrixCore> m_core;
};

TEST_F(TModelOperatorsTest, DeleteOperatorLeavesGroupsAndSchedules) {
  TOperator* keep = AddOperator("keep", "x");
  TOperator* gone = AddOperator("gone", "x");
  const uint32_t goneId = gone->GetId();
  TOperatorGroup* led = AddGroup("Led", {goneId, keep->GetId()});
  led->SetLeaderId(goneId);
  TOperatorGroup* other = AddGroup("Other", {keep->GetId()});
  other->SetLeaderId(keep->GetId());
  Core().GetModel().GetOperatorStore().SetDefaultOperatorGroupId(other->GetId());
  m_messages.clear();

  {
    TWriteGuard operators(Core().GetModel().GetOperatorStore().GetOperatorLock());
    TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
    ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().DeleteOperator(goneId);
  }

  EXPECT_EQ(Core().GetModel().GetOperatorStore().FindOperator(goneId), nullptr);
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorCount(), 1);
  EXPECT_EQ(Members(*led), (std::vector<uint32_t>{keep->GetId()}));
  EXPECT_EQ(led->GetLeaderId(), 0u);
  EXPECT_EQ(other->GetLeaderId(), keep->GetId());
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Operator gone deleted"}));
  EXPECT_EQ(SchedulerCalls(),
            (Calls{"scheduler: remove deleted operators " + std::to_string(keep->GetId()),
                   "scheduler: remove operator from events " + std::to_string(goneId)}));
  // The default group still exists: no new administrator.
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorGroupCount(), 2);

  // An id that no operator has changes nothing and logs nothing.
  m_messages.clear();
  m_recorder.Clear();
  Core().GetModel().DeleteOperator(goneId);
  EXPECT_TRUE(m_messages.empty());
  EXPECT_TRUE(SchedulerCalls().empty());
}

TEST_F(TModelOperatorsTest, DeleteOperatorGroupRecreatesTheDefaultGroup) {
  TOperator* a = AddOperator("Admin", "x");
  TOperatorGroup* plain = AddGroup("Plain", {a->GetId()});
  TOperatorGroup* defaults = AddGroup("Defaults", {a->GetId()});
  Core().GetModel().GetOperatorStore().SetDefaultOperatorGroupId(defaults->GetId());
  const uint32_t plainId = plain->GetId();
  const uint32_t defaultId = defaults->GetId();
  m_messages.clear();

  {
    TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().DeleteOperatorGroup(plainId);
  }
  EXPECT_EQ(Core().GetModel().GetOperatorStore().FindOperatorGroup(plainId), nullptr);
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetDefaultOperatorGroupId(), defaultId);
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Operator group Plain deleted"}));
  EXPECT_EQ(SchedulerCalls(),
            (Calls{"scheduler: remove group from events " + std::to_string(plainId)}));

  m_messages.clear();
  {
    TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().DeleteOperatorGroup(defaultId);
  }
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Operator group Defaults deleted"}));
  ASSERT_EQ(Core().GetModel().GetOperatorStore().GetOperatorGroupCount(), 1);
  TOperatorGroup* recreated = Core().GetModel().GetOperatorStore().GetOperatorGroup(0);
  EXPECT_EQ(recreated->GetName(), "Admin");
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetDefaultOperatorGroupId(), recreated->GetId());
  // "Admin" exists already: no second account, and no member that names nobody.
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorCount(), 1);
  EXPECT_TRUE(Members(*recreated).empty());
  EXPECT_EQ(recreated->GetLeaderId(), 0u);

  // Deleting an unknown group changes nothing and logs nothing.
  m_messages.clear();
  Core().GetModel().DeleteOperatorGroup(defaultId);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(TModelOperatorsTest, DefaultAdministratorFromJelmDatAndWithoutIt) {
  static const struct {
    const char* name;
    const char* jelm;     // null: no file
    const char* initCfg;  // null: no file
    const char* login;
    const char* password;
  } kCases[] = {
      {"no file", nullptr, nullptr, "Admin", "Bexlo"},
      {"both keys", "user=Boss\npass=Hunter2\n", nullptr, "Boss", "Hunter2"},
      {"blanks around", "user=  Boss \t\npass= Pa ss \n", nullptr, "Boss", "Pa ss"},
      {"empty user, no pass", "user=\n", nullptr, "Admin", "Bexlo"},
      {"three blanks", "user=   \npass=   \n", nullptr, "Admin", "Bexlo"},
      {"only pass", "pass=Only\n", nullptr, "Admin", "Only"},
      {"installation password", nullptr, "admin_password=Install9\n", "Admin", "Install9"},
      {"jelm over installation", "pass=FromJelm\n", "admin_password=Install9\n", "Admin",
       "FromJelm"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::remove(m_root.File("jelm.dat").c_str());
    std::remove(m_root.File("init.cfg").c_str());
    if (c.jelm != nullptr) WriteRootFile("jelm.dat", c.jelm);
    if (c.initCfg != nullptr) WriteRootFile("init.cfg", c.initCfg);
    m_core.reset();

    {
      TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
      ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
      Core().GetModel().ValidateGroup();
    }
    ASSERT_EQ(Core().GetModel().GetOperatorStore().GetOperatorGroupCount(), 1);
    ASSERT_EQ(Core().GetModel().GetOperatorStore().GetOperatorCount(), 1);
    const TOperatorGroup* group = Core().GetModel().GetOperatorStore().GetOperatorGroup(0);
    const TOperator* admin = Core().GetModel().GetOperatorStore().GetOperator(0);
    EXPECT_EQ(group->GetName(), "Admin");
    EXPECT_EQ(group->GetDescription(), "OVT default admin group");
    EXPECT_EQ(Core().GetModel().GetOperatorStore().GetDefaultOperatorGroupId(), group->GetId());
    EXPECT_EQ(Members(*group), (std::vector<uint32_t>{admin->GetId()}));
    EXPECT_EQ(group->GetLeaderId(), admin->GetId());
    EXPECT_EQ(admin->GetUserName(), c.login);
    EXPECT_TRUE(admin->CheckPassword(c.password));
    EXPECT_TRUE(TPasswordHash::IsHashed(admin->GetPasswordHash()));
    EXPECT_EQ(admin->GetRights(), kAdminRights);
    EXPECT_EQ(admin->GetDescription(), "OVT default admin account");
    EXPECT_TRUE(admin->GetShowWizard());
    EXPECT_TRUE(admin->GetSimpleInterface());
    EXPECT_TRUE(admin->GetShowTips());

    // The default group exists now: validating again creates nothing.
    {
      TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
      ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
      Core().GetModel().ValidateGroup();
    }
    EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorGroupCount(), 1);
    EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorCount(), 1);
  }
}

TEST_F(TModelOperatorsTest, DefaultAdministratorNeedsTheOperatorsLock) {
  TWriteGuard operators(Core().GetModel().GetOperatorStore().GetOperatorLock());
  ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
  // Held here, so the creation (9000 ms) gives up. Run on another thread so that the lock
  // is not taken twice by one thread.
  std::thread creator([this] { Core().GetModel().CreateDefaultAdministrator(); });
  creator.join();
  operators.Unlock();
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorGroupCount(), 0);
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorCount(), 0);
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetDefaultOperatorGroupId(), 0xFFFFFFFFu);
}

// The store's settings mark is the manager's: a quick-login key made through the store leaves
// the settings to be written.
TEST_F(TModelOperatorsTest, QuickLoginKeyMarksTheManagersSettings) {
  TTavrixCore& core = Core();
  TOperator* wall = AddOperator("wall", "pw", TOperator::kRightQuickLogin);
  ASSERT_FALSE(core.AreSettingsChanged());
  TString key;
  ASSERT_TRUE(core.GetModel().GetOperatorStore().MakeOperatorQuickLoginKey(wall->GetId(), key));
  EXPECT_TRUE(core.AreSettingsChanged());
}

}  // namespace
}  // namespace ov
