// The list of report runs in progress.
#include "core/TReportRunList.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(TReportRunListTest, OneRunPerNameComparedExactly) {
  TReportRunList list;
  TRefPtr<TReportRun> alice = list.Add("alice", 4);
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->GetName(), "alice");
  EXPECT_EQ(alice->GetId(), 4u);
  EXPECT_EQ(alice->GetStatus(), 0u);
  EXPECT_TRUE(alice->IsRunning());
  EXPECT_FALSE(alice->IsExport());
  EXPECT_FALSE(list.Add("alice", 5));
  EXPECT_TRUE(list.Add("Alice", 6));
  EXPECT_TRUE(list.Add("$$tavrix", 7));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.Find("alice"), alice);
  EXPECT_FALSE(list.Find("ALICE"));
}

TEST(TReportRunListTest, FindWritesTheStatusOnlyForARunFound) {
  TReportRunList list;
  list.Add("alice", 1)->SetStatus(40);
  uint32_t status = 99;
  EXPECT_FALSE(list.Find("bob", status));
  EXPECT_EQ(status, 99u);
  EXPECT_TRUE(list.Find("alice", status));
  EXPECT_EQ(status, 40u);
}

TEST(TReportRunListTest, RemoveByNameAndByRun) {
  TReportRunList list;
  TRefPtr<TReportRun> first = list.Add("alice", 1);
  EXPECT_FALSE(list.Remove("bob"));
  EXPECT_TRUE(list.Remove("alice"));
  EXPECT_FALSE(list.Remove("alice"));
  // A run of the same name registered later is not taken away by the first run's removal.
  TRefPtr<TReportRun> second = list.Add("alice", 2);
  EXPECT_FALSE(list.Remove(*first));
  EXPECT_EQ(list.Find("alice"), second);
  EXPECT_TRUE(list.Remove(*second));
  EXPECT_EQ(list.GetCount(), 0);
  // The pages keep their reference after the run left the list.
  EXPECT_EQ(first->GetRefCount(), 1);
}

TEST(TReportRunListTest, CancelAllClearsEveryRunningFlag) {
  TReportRunList list;
  TRefPtr<TReportRun> alice = list.Add("alice", 1);
  TRefPtr<TReportRun> tavrix = list.Add("$$tavrix", 2);
  TRefPtr<TReportRun> gone = list.Add("bob", 3);
  EXPECT_TRUE(list.Remove(*gone));
  list.CancelAll();
  EXPECT_FALSE(alice->IsRunning());
  EXPECT_FALSE(tavrix->IsRunning());
  // A run no longer listed is not the list's to stop.
  EXPECT_TRUE(gone->IsRunning());
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(TReportRunListTest, TheHookRunsOnlyWhenANewRunIsRegistered) {
  TReportRunList list;
  int calls = 0;
  list.SetRegisterHook([&](const TString& name) {
    ++calls;
    EXPECT_EQ(name, "alice");
  });
  list.Add("alice", 1);
  list.Add("alice", 1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ov
