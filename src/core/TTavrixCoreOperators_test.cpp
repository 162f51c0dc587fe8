#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TPasswordHash.h"
#include "core/TTavrixCore.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TWriteGuard.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TBlockFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;

constexpr uint32_t kAdminRights = 0x6D45C;

class TTavrixCoreOperatorsTest : public ::testing::Test {
 protected:
  TTavrixCoreOperatorsTest() : m_root(true), m_factory(m_recorder) {}

  TTavrixCore& Core() {
    if (!m_core) {
      m_core = std::make_unique<TTavrixCore>(m_factory);
      m_core->SetLogObserver(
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
    EXPECT_TRUE(Core().AddOperator(op.Get()));
    return op.Get();
  }

  TOperatorGroup* AddGroup(const char* name, std::initializer_list<uint32_t> members) {
    TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
    group->SetName(name);
    for (const uint32_t id : members) group->AddOperatorId(id);
    EXPECT_TRUE(Core().AddOperatorGroup(group.Get()));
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

TEST_F(TTavrixCoreOperatorsTest, AddAndFindOperators) {
  TOperator* admin = AddOperator("Admin", "pw1", 0x4000 | 0x8);
  TOperator* viewer = AddOperator("viewer", "pw2", 0x20);
  EXPECT_NE(admin->GetId(), 0u);
  EXPECT_GT(viewer->GetId(), admin->GetId());

  TRefPtr<TOperator> duplicate = MakeRef<TOperator>();
  duplicate->SetUserName("Admin");
  EXPECT_FALSE(Core().AddOperator(duplicate.Get()));
  EXPECT_EQ(Core().GetOperatorCount(), 2);
  EXPECT_EQ(duplicate->GetId(), 0u);

  EXPECT_EQ(Core().FindOperator(viewer->GetId()), viewer);
  EXPECT_EQ(Core().FindOperator(0), nullptr);
  EXPECT_EQ(Core().FindOperatorByName("Admin"), admin);
  EXPECT_EQ(Core().FindOperatorByName("admin"), nullptr);
  EXPECT_EQ(Core().FindOperatorByName(nullptr), nullptr);
  EXPECT_EQ(Core().GetOperator(1), viewer);
  TPtrArray<uint32_t> ids;
  Core().GetOperatorIds(ids);
  ASSERT_EQ(ids.GetCount(), 2);
  EXPECT_EQ(ids[0], admin->GetId());
  EXPECT_EQ(ids[1], viewer->GetId());
  EXPECT_EQ(Core().CountOperatorsWithRights(0x4000), 1);
  EXPECT_EQ(Core().CountOperatorsWithRights(0x20 | 0x8), 2);
  EXPECT_EQ(Core().CountOperatorsWithRights(0x80000), 0);
}

TEST_F(TTavrixCoreOperatorsTest, FindOperatorByLoginChecksTheHash) {
  TOperator* op = AddOperator("Kari", "Secret");
  static const struct {
    const char* login;
    const char* password;
    bool found;
  } kCases[] = {
      {"Kari", "Secret", true},   {"Kari", "secret", false}, {"kari", "Secret", false},
      {"Kari", "", false},        {"Kari", nullptr, false},  {nullptr, "Secret", false},
      {"Nobody", "Secret", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login ? c.login : "(null)") + "/" +
                 (c.password ? c.password : "(null)"));
    EXPECT_EQ(Core().FindOperatorByLogin(c.login, c.password), c.found ? op : nullptr);
  }
}

TEST_F(TTavrixCoreOperatorsTest, LegacyClearPasswordLogsInAndIsStoredHashed) {
  const std::string path = m_root.File("old.kvd");
  WriteBlockFile(path, [](TDataFile& file) {
    file.BeginEntry("TAVRIX_OPERATOR");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    WriteLongEntry(file, "TAVRIX_AID", 4711);
    WriteTextEntry(file, "TAVRIX_USERNAME", "Legacy");
    WriteTextEntry(file, "TAVRIX_PASSWORD", "Plain Old");
    file.EndSubDir();
  });
  TDataFile in;
  ASSERT_TRUE(OpenBlockFile(in, path, TOperator::kTag));
  TRefPtr<TOperator> loaded = MakeRef<TOperator>();
  loaded->LoadSettings(in);
  Core().AddLoadedOperator(loaded.Get());
  EXPECT_EQ(loaded->GetId(), 4711u);

  EXPECT_EQ(Core().FindOperatorByLogin("Legacy", "Plain Old"), loaded.Get());
  EXPECT_EQ(Core().FindOperatorByLogin("Legacy", "plain old"), nullptr);

  const std::string saved = m_root.File("new.kvd");
  WriteBlockFile(saved, [&](TDataFile& file) {
    for (int i = 0; i < Core().GetOperatorCount(); ++i) Core().GetOperator(i)->SaveSettings(file);
  });
  TDataFile out;
  ASSERT_TRUE(OpenBlockFile(out, saved, TOperator::kTag));
  ASSERT_TRUE(out.GetSubDir());
  TString stored;
  for (TString name = out.GetNext(); !name.IsEmpty(); name = out.GetNext()) {
    if (name == "TAVRIX_PASSWORD") stored = ReadTextValue(out);
  }
  EXPECT_TRUE(TPasswordHash::IsHashed(stored));
  EXPECT_EQ(stored.Find("Plain"), -1);
}

TEST_F(TTavrixCoreOperatorsTest, GroupsOfAnOperator) {
  TOperator* a = AddOperator("a", "x");
  TOperator* b = AddOperator("b", "x");
  TOperatorGroup* first = AddGroup("First", {a->GetId()});
  TOperatorGroup* second = AddGroup("Second", {b->GetId()});
  TOperatorGroup* third = AddGroup("Third", {b->GetId(), a->GetId()});
  EXPECT_NE(first->GetId(), 0u);

  EXPECT_EQ(Core().GetOperatorGroupOfOperator(a->GetId(), 0), first);
  EXPECT_EQ(Core().GetOperatorGroupOfOperator(a->GetId(), 1), third);
  EXPECT_EQ(Core().GetOperatorGroupOfOperator(a->GetId(), 2), nullptr);
  EXPECT_EQ(Core().GetOperatorGroupOfOperator(a->GetId(), -1), nullptr);
  TPtrArray<uint32_t> ids;
  Core().GetOperatorGroupIdsOfOperator(ids, b->GetId());
  ASSERT_EQ(ids.GetCount(), 2);
  EXPECT_EQ(ids[0], second->GetId());
  EXPECT_EQ(ids[1], third->GetId());
  EXPECT_EQ(Core().FindOperatorGroupByName("Second"), second);
  EXPECT_EQ(Core().FindOperatorGroupByName("second"), nullptr);
  EXPECT_EQ(Core().FindOperatorGroup(third->GetId()), third);
  EXPECT_EQ(Core().GetOperatorGroupCount(), 3);
  TPtrArray<uint32_t> all;
  Core().GetOperatorGroupIds(all);
  EXPECT_EQ(all.GetCount(), 3);
}

TEST_F(TTavrixCoreOperatorsTest, DeleteOperatorLeavesGroupsAndSchedules) {
  TOperator* keep = AddOperator("keep", "x");
  TOperator* gone = AddOperator("gone", "x");
  const uint32_t goneId = gone->GetId();
  TOperatorGroup* led = AddGroup("Led", {goneId, keep->GetId()});
  led->SetLeaderId(goneId);
  TOperatorGroup* other = AddGroup("Other", {keep->GetId()});
  other->SetLeaderId(keep->GetId());
  Core().SetDefaultOperatorGroupId(other->GetId());
  m_messages.clear();

  {
    TWriteGuard operators(Core().GetOperatorLock());
    TWriteGuard groups(Core().GetOperatorGroupLock());
    ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().DeleteOperator(goneId);
  }

  EXPECT_EQ(Core().FindOperator(goneId), nullptr);
  EXPECT_EQ(Core().GetOperatorCount(), 1);
  EXPECT_EQ(Members(*led), (std::vector<uint32_t>{keep->GetId()}));
  EXPECT_EQ(led->GetLeaderId(), 0u);
  EXPECT_EQ(other->GetLeaderId(), keep->GetId());
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Operator gone deleted"}));
  EXPECT_EQ(SchedulerCalls(),
            (Calls{"scheduler: remove deleted operators " + std::to_string(keep->GetId()),
                   "scheduler: remove operator from events " + std::to_string(goneId)}));
  // The default group still exists: no new administrator.
  EXPECT_EQ(Core().GetOperatorGroupCount(), 2);

  // An id that no operator has changes nothing and logs nothing.
  m_messages.clear();
  m_recorder.Clear();
  Core().DeleteOperator(goneId);
  EXPECT_TRUE(m_messages.empty());
  EXPECT_TRUE(SchedulerCalls().empty());
}

TEST_F(TTavrixCoreOperatorsTest, DeleteOperatorGroupRecreatesTheDefaultGroup) {
  TOperator* a = AddOperator("Admin", "x");
  TOperatorGroup* plain = AddGroup("Plain", {a->GetId()});
  TOperatorGroup* defaults = AddGroup("Defaults", {a->GetId()});
  Core().SetDefaultOperatorGroupId(defaults->GetId());
  const uint32_t plainId = plain->GetId();
  const uint32_t defaultId = defaults->GetId();
  m_messages.clear();

  {
    TWriteGuard groups(Core().GetOperatorGroupLock());
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().DeleteOperatorGroup(plainId);
  }
  EXPECT_EQ(Core().FindOperatorGroup(plainId), nullptr);
  EXPECT_EQ(Core().GetDefaultOperatorGroupId(), defaultId);
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Operator group Plain deleted"}));
  EXPECT_EQ(SchedulerCalls(),
            (Calls{"scheduler: remove group from events " + std::to_string(plainId)}));

  m_messages.clear();
  {
    TWriteGuard groups(Core().GetOperatorGroupLock());
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().DeleteOperatorGroup(defaultId);
  }
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Operator group Defaults deleted"}));
  ASSERT_EQ(Core().GetOperatorGroupCount(), 1);
  TOperatorGroup* recreated = Core().GetOperatorGroup(0);
  EXPECT_EQ(recreated->GetName(), "Admin");
  EXPECT_EQ(Core().GetDefaultOperatorGroupId(), recreated->GetId());
  // "Admin" exists already: no second account, and no member that names nobody.
  EXPECT_EQ(Core().GetOperatorCount(), 1);
  EXPECT_TRUE(Members(*recreated).empty());
  EXPECT_EQ(recreated->GetLeaderId(), 0u);

  // Deleting an unknown group changes nothing and logs nothing.
  m_messages.clear();
  Core().DeleteOperatorGroup(defaultId);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(TTavrixCoreOperatorsTest, DefaultAdministratorFromJelmDatAndWithoutIt) {
  static const struct {
    const char* name;
    const char* jelm;    // null: no file
    const char* initCfg; // null: no file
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
      TWriteGuard groups(Core().GetOperatorGroupLock());
      ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
      Core().ValidateGroup();
    }
    ASSERT_EQ(Core().GetOperatorGroupCount(), 1);
    ASSERT_EQ(Core().GetOperatorCount(), 1);
    const TOperatorGroup* group = Core().GetOperatorGroup(0);
    const TOperator* admin = Core().GetOperator(0);
    EXPECT_EQ(group->GetName(), "Admin");
    EXPECT_EQ(group->GetDescription(), "OVT default admin group");
    EXPECT_EQ(Core().GetDefaultOperatorGroupId(), group->GetId());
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
      TWriteGuard groups(Core().GetOperatorGroupLock());
      ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
      Core().ValidateGroup();
    }
    EXPECT_EQ(Core().GetOperatorGroupCount(), 1);
    EXPECT_EQ(Core().GetOperatorCount(), 1);
  }
}

TEST_F(TTavrixCoreOperatorsTest, DefaultAdministratorNeedsTheOperatorsLock) {
  TWriteGuard operators(Core().GetOperatorLock());
  ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
  // Held here, so the creation (9000 ms) gives up. Run on another thread so that the lock
  // is not taken twice by one thread.
  std::thread creator([this] { Core().CreateDefaultAdministrator(); });
  creator.join();
  operators.Unlock();
  EXPECT_EQ(Core().GetOperatorGroupCount(), 0);
  EXPECT_EQ(Core().GetOperatorCount(), 0);
  EXPECT_EQ(Core().GetDefaultOperatorGroupId(), 0xFFFFFFFFu);
}

TEST_F(TTavrixCoreOperatorsTest, UpgradeOperatorRightsOfVersionOneFiles) {
  static const struct {
    const char* version;
    uint32_t before;
    uint32_t after;
  } kCases[] = {
      {"1.0", 0x60, 0x9444},
      {"1.0", 0x20, 0xA20},
      {"1.0", 0x2000, 0x2000},
      {"1.0", 0x4000 | 0x2000, 0x4000},
      {"1.0", 0x1, 0x4001},
      {"1.0", 0, 0},
      {"1.1", 0x60, 0x60},
      {"", 0x20, 0x20},
      {"1.0 ", 0x20, 0x20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.before));
    m_core.reset();
    TOperator* op = AddOperator("op", "x", c.before);
    Core().UpgradeOperatorRights(c.version);
    EXPECT_EQ(op->GetRights(), c.after);
  }
}

// The operator pages' quick-login key: made for one operator, stored hashed, the settings
// marked; a second key replaces the first.
TEST_F(TTavrixCoreOperatorsTest, QuickLoginKeyIsMadeForTheOperatorAndMarksTheSettings) {
  TTavrixCore& core = Core();
  TOperator* wall = AddOperator("wall", "pw", TOperator::kRightQuickLogin);
  ASSERT_FALSE(core.AreSettingsChanged());

  TString key;
  EXPECT_FALSE(core.MakeOperatorQuickLoginKey(wall->GetId() + 1000, key));
  EXPECT_TRUE(key.IsEmpty());
  EXPECT_FALSE(core.AreSettingsChanged());

  ASSERT_TRUE(core.MakeOperatorQuickLoginKey(wall->GetId(), key));
  EXPECT_EQ(key.GetLength(), 32);
  EXPECT_TRUE(core.AreSettingsChanged());
  EXPECT_TRUE(wall->CheckQuickLoginKey(key.CStr()));
  EXPECT_FALSE(wall->CheckQuickLoginKey(""));

  TString second;
  ASSERT_TRUE(core.MakeOperatorQuickLoginKey(wall->GetId(), second));
  EXPECT_NE(second, key);
  EXPECT_TRUE(wall->CheckQuickLoginKey(second.CStr()));
  EXPECT_FALSE(wall->CheckQuickLoginKey(key.CStr()));
}

}  // namespace
}  // namespace ov
