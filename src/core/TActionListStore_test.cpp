// The action-list store on its own: adding, finding and the default list.
#include "core/TActionListStore.h"

#include <gtest/gtest.h>

#include "testing/ModelRecords.h"
#include "testing/TTestListLocks.h"

namespace ov {
namespace {

class TActionListStoreTest : public ::testing::Test {
 protected:
  TTestListLocks m_locks;
  TActionListStore m_store{m_locks.Get()};
};

TEST_F(TActionListStoreTest, FirstListAddedBecomesTheDefault) {
  EXPECT_EQ(m_store.GetDefaultActionList(), nullptr);
  m_store.AddActionList(MakeActionList(40, "first"));
  m_store.AddActionList(MakeActionList(41, "second"));
  EXPECT_EQ(m_store.GetDefaultActionListId(), 40u);
  EXPECT_EQ(m_store.GetActionListCount(), 2);
  EXPECT_EQ(m_store.FindActionList(41)->GetName(), "second");
  EXPECT_EQ(m_store.FindActionList(42), nullptr);
  EXPECT_EQ(m_store.GetActionList(1)->GetId(), 41u);
  EXPECT_EQ(m_store.GetActionList(2), nullptr);
}

TEST_F(TActionListStoreTest, LoadedListsKeepTheStoredDefault) {
  m_store.SetDefaultActionListId(51);
  m_store.AddLoadedActionList(MakeActionList(50, "a"));
  m_store.AddLoadedActionList(MakeActionList(51, "b"));
  EXPECT_EQ(m_store.GetDefaultActionListId(), 51u);
  EXPECT_EQ(m_store.GetDefaultActionList()->GetId(), 51u);
}

TEST_F(TActionListStoreTest, DefaultListFallsBackToTheFirst) {
  static const struct {
    uint32_t defaultId;
    uint32_t expected;
  } kCases[] = {
      {0xFFFFFFFFu, 60},  // no default chosen
      {99, 60},           // the default list is gone
      {61, 61},
      {0, 60},
  };
  m_store.AddLoadedActionList(MakeActionList(60, "a"));
  m_store.AddLoadedActionList(MakeActionList(61, "b"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.defaultId);
    m_store.SetDefaultActionListId(c.defaultId);
    ASSERT_NE(m_store.GetDefaultActionList(), nullptr);
    EXPECT_EQ(m_store.GetDefaultActionList()->GetId(), c.expected);
  }
}

TEST_F(TActionListStoreTest, RemoveHandsBackTheListItTookOut) {
  m_store.AddActionList(MakeActionList(80, "a"));
  m_store.AddActionList(MakeActionList(81, "b"));
  EXPECT_FALSE(m_store.RemoveActionList(99));
  EXPECT_EQ(m_store.GetActionListCount(), 2);
  const TRefPtr<TAlarmActionList> removed = m_store.RemoveActionList(80);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->GetName(), "a");
  EXPECT_EQ(m_store.GetActionListCount(), 1);
  EXPECT_EQ(m_store.FindActionList(80), nullptr);
  // The default id stays as it was: the manager's repair chooses again.
  EXPECT_EQ(m_store.GetDefaultActionListId(), 80u);
  EXPECT_EQ(m_store.GetDefaultActionList()->GetId(), 81u);
}

}  // namespace
}  // namespace ov
