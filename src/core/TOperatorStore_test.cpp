#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/TOperatorStore.h"
#include "core/TPasswordHash.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TWriteGuard.h"
#include "platform/Semaphore.h"
#include "testing/TBlockFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// The store on its own locks, without a manager.
class TOperatorStoreTest : public ::testing::Test {
 protected:
  TOperatorStoreTest() : m_root(true) {}

  TOperatorStore& Store() {
    if (!m_store) {
      m_store = std::make_unique<TOperatorStore>(m_locks, [this] { ++m_settingsChanges; });
    }
    return *m_store;
  }

  TOperator* AddOperator(const char* login, const char* password, uint32_t rights = 0) {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    op->SetPassword(password);
    op->SetRights(rights);
    EXPECT_TRUE(Store().AddOperator(op.Get()));
    return op.Get();
  }

  TOperatorGroup* AddGroup(const char* name, std::initializer_list<uint32_t> members) {
    TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
    group->SetName(name);
    for (const uint32_t id : members) group->AddOperatorId(id);
    EXPECT_TRUE(Store().AddOperatorGroup(group.Get()));
    return group.Get();
  }

  TTempDir m_root;
  platform::Semaphore m_logSemaphore{1, 1};
  TListLocks::TSet m_locks{m_logSemaphore};
  int m_settingsChanges = 0;
  std::unique_ptr<TOperatorStore> m_store;
};

TEST_F(TOperatorStoreTest, AddAndFindOperators) {
  TOperator* admin = AddOperator("Admin", "pw1", 0x4000 | 0x8);
  TOperator* viewer = AddOperator("viewer", "pw2", 0x20);
  EXPECT_NE(admin->GetId(), 0u);
  EXPECT_GT(viewer->GetId(), admin->GetId());

  TRefPtr<TOperator> duplicate = MakeRef<TOperator>();
  duplicate->SetUserName("Admin");
  EXPECT_FALSE(Store().AddOperator(duplicate.Get()));
  EXPECT_EQ(Store().GetOperatorCount(), 2);
  EXPECT_EQ(duplicate->GetId(), 0u);

  EXPECT_EQ(Store().FindOperator(viewer->GetId()), viewer);
  EXPECT_EQ(Store().FindOperator(0), nullptr);
  EXPECT_EQ(Store().FindOperatorByName("Admin"), admin);
  EXPECT_EQ(Store().FindOperatorByName("admin"), nullptr);
  EXPECT_EQ(Store().FindOperatorByName(nullptr), nullptr);
  EXPECT_EQ(Store().GetOperator(1), viewer);
  TPtrArray<uint32_t> ids;
  Store().GetOperatorIds(ids);
  ASSERT_EQ(ids.GetCount(), 2);
  EXPECT_EQ(ids[0], admin->GetId());
  EXPECT_EQ(ids[1], viewer->GetId());
  EXPECT_EQ(Store().CountOperatorsWithRights(0x4000), 1);
  EXPECT_EQ(Store().CountOperatorsWithRights(0x20 | 0x8), 2);
  EXPECT_EQ(Store().CountOperatorsWithRights(0x80000), 0);
}

TEST_F(TOperatorStoreTest, FindOperatorByLoginChecksTheHash) {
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
    EXPECT_EQ(Store().FindOperatorByLogin(c.login, c.password), c.found ? op : nullptr);
  }
}

TEST_F(TOperatorStoreTest, LegacyClearPasswordLogsInAndIsStoredHashed) {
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
  Store().AddLoadedOperator(loaded.Get());
  EXPECT_EQ(loaded->GetId(), 4711u);

  EXPECT_EQ(Store().FindOperatorByLogin("Legacy", "Plain Old"), loaded.Get());
  EXPECT_EQ(Store().FindOperatorByLogin("Legacy", "plain old"), nullptr);

  const std::string saved = m_root.File("new.kvd");
  WriteBlockFile(saved, [&](TDataFile& file) {
    for (int i = 0; i < Store().GetOperatorCount(); ++i) Store().GetOperator(i)->SaveSettings(file);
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

TEST_F(TOperatorStoreTest, GroupsOfAnOperator) {
  TOperator* a = AddOperator("a", "x");
  TOperator* b = AddOperator("b", "x");
  TOperatorGroup* first = AddGroup("First", {a->GetId()});
  TOperatorGroup* second = AddGroup("Second", {b->GetId()});
  TOperatorGroup* third = AddGroup("Third", {b->GetId(), a->GetId()});
  EXPECT_NE(first->GetId(), 0u);

  EXPECT_EQ(Store().GetOperatorGroupOfOperator(a->GetId(), 0), first);
  EXPECT_EQ(Store().GetOperatorGroupOfOperator(a->GetId(), 1), third);
  EXPECT_EQ(Store().GetOperatorGroupOfOperator(a->GetId(), 2), nullptr);
  EXPECT_EQ(Store().GetOperatorGroupOfOperator(a->GetId(), -1), nullptr);
  TPtrArray<uint32_t> ids;
  Store().GetOperatorGroupIdsOfOperator(ids, b->GetId());
  ASSERT_EQ(ids.GetCount(), 2);
  EXPECT_EQ(ids[0], second->GetId());
  EXPECT_EQ(ids[1], third->GetId());
  EXPECT_EQ(Store().FindOperatorGroupByName("Second"), second);
  EXPECT_EQ(Store().FindOperatorGroupByName("second"), nullptr);
  EXPECT_EQ(Store().FindOperatorGroup(third->GetId()), third);
  EXPECT_EQ(Store().GetOperatorGroupCount(), 3);
  TPtrArray<uint32_t> all;
  Store().GetOperatorGroupIds(all);
  EXPECT_EQ(all.GetCount(), 3);
}

TEST_F(TOperatorStoreTest, UpgradeOperatorRightsOfVersionOneFiles) {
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
    m_store.reset();
    TOperator* op = AddOperator("op", "x", c.before);
    Store().UpgradeOperatorRights(c.version);
    EXPECT_EQ(op->GetRights(), c.after);
  }
}

// The operator pages' quick-login key: made for one operator, stored hashed, the settings
// marked; a second key replaces the first.
TEST_F(TOperatorStoreTest, QuickLoginKeyIsMadeForTheOperatorAndMarksTheSettings) {
  TOperatorStore& store = Store();
  TOperator* wall = AddOperator("wall", "pw", TOperator::kRightQuickLogin);
  ASSERT_EQ(m_settingsChanges, 0);

  TString key;
  EXPECT_FALSE(store.MakeOperatorQuickLoginKey(wall->GetId() + 1000, key));
  EXPECT_TRUE(key.IsEmpty());
  EXPECT_EQ(m_settingsChanges, 0);

  ASSERT_TRUE(store.MakeOperatorQuickLoginKey(wall->GetId(), key));
  EXPECT_EQ(key.GetLength(), 32);
  EXPECT_EQ(m_settingsChanges, 1);
  EXPECT_TRUE(wall->CheckQuickLoginKey(key.CStr()));
  EXPECT_FALSE(wall->CheckQuickLoginKey(""));

  TString second;
  ASSERT_TRUE(store.MakeOperatorQuickLoginKey(wall->GetId(), second));
  EXPECT_NE(second, key);
  EXPECT_TRUE(wall->CheckQuickLoginKey(second.CStr()));
  EXPECT_FALSE(wall->CheckQuickLoginKey(key.CStr()));
}

// The copies for callers that only read: one per find, and the lock not had within the
// time-out says so rather than "not found".
TEST_F(TOperatorStoreTest, CopiesAnOperatorUnderItsLock) {
  TOperator* kari = AddOperator("Kari", "Secret", 0x20);
  static const struct {
    const char* name;
    const char* login;  // null: by id
    uint32_t id;
    TOperatorStore::TCopy result;
  } kCases[] = {
      {"by name", "Kari", 0, TOperatorStore::TCopy::kCopied},
      {"other case", "kari", 0, TOperatorStore::TCopy::kNotFound},
      {"by id", nullptr, 1, TOperatorStore::TCopy::kCopied},
      {"unknown id", nullptr, 0, TOperatorStore::TCopy::kNotFound},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TOperator copy;
    const uint32_t id = c.id == 0 ? 0 : kari->GetId();
    const TOperatorStore::TCopy result =
        c.login != nullptr ? Store().CopyOperatorByName(c.login, 1000, copy)
                           : Store().CopyOperator(id, 1000, copy);
    EXPECT_EQ(result, c.result);
    if (result == TOperatorStore::TCopy::kCopied) {
      EXPECT_EQ(copy.GetId(), kari->GetId());
      EXPECT_EQ(copy.GetRights(), 0x20u);
      EXPECT_TRUE(copy.CheckPassword("Secret"));
    }
  }

  TWriteGuard held(Store().GetOperatorLock());
  ASSERT_TRUE(held.Lock(1000));
  TOperatorStore::TCopy result = TOperatorStore::TCopy::kCopied;
  // Another thread, so that the lock is not taken twice by one thread.
  std::thread reader([&] {
    TOperator copy;
    result = Store().CopyOperatorByName("Kari", 10, copy);
  });
  reader.join();
  EXPECT_EQ(result, TOperatorStore::TCopy::kLocked);
}

}  // namespace
}  // namespace ov
