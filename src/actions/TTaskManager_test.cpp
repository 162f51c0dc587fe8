#include "actions/TTaskManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "actions/TSendMessageTask.h"
#include "actions/TShutdownTask.h"
#include "actions/TaskClasses.h"
#include "core/TAgentRegistry.h"
#include "core/TSemaphoreGuard.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TIdCounter.h"
#include "testing/CalendarTestBase.h"
#include "testing/TBlockFile.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

class TTaskManagerTest : public TCalendarTestBase {
 protected:
  std::vector<std::uint8_t> SavedBytes(TTaskManager& manager, const char* name) {
    const std::string path = m_dir.File(name);
    testfiles::WriteDataFile(path, [&](TDataFile& file) { EXPECT_TRUE(manager.Save(file)); });
    return testfiles::ReadBytes(path);
  }
  static std::vector<std::uint32_t> ListIds(const TPtrArray<TRefPtr<TTaskList>>& lists) {
    std::vector<std::uint32_t> ids;
    for (const TRefPtr<TTaskList>& list : lists) ids.push_back(list->GetId());
    return ids;
  }
  static TRefPtr<TTask> Task(const char* text, std::uint32_t completedBy = 0) {
    TRefPtr<TTask> task = MakeRef<TTask>();
    task->SetText(text);
    if (completedBy != 0) task->Complete(completedBy, "done", TTime(1714557600));
    return task;
  }
};

INSTANTIATE_TEST_SUITE_P(Zones, TTaskManagerTest, testing::Values("Europe/Berlin", "UTC"),
                         ZoneName);

void PutTask(TDataFile& file, std::uint32_t id, const char* text, std::uint32_t by,
             const char* note, std::uint32_t when) {
  OpenBlock(file, "TAVRIX_TASKI");
  PutLong(file, "TASK_ID", id);
  PutText(file, "TASK_TEXT", text);
  PutLong(file, "TASK_RID", by);
  PutText(file, "TASK_RTEXT", note);
  PutLong(file, "TASK_RTIME", when);
  file.EndSubDir();
}

// A task-list block as an older server wrote it: a list with three item values, an IB value
// and two tasks (one done), then a started list with one task.
void WriteStoredLists(TDataFile& file) {
  OpenBlock(file, "S_TASKMGR");
  OpenBlock(file, "S_TASKLST");
  PutText(file, "TASKLIST_N", "Morning checks");
  PutLong(file, "TASKLIST_IB", 5);
  PutLong(file, "TASKLIST_IT", 30);
  PutLong(file, "TASKLIST_IT", 10);
  PutLong(file, "TASKLIST_IT", 20);
  PutLong(file, "TASKLIST_ID", 61);
  PutLong(file, "TASKLIST_ST", 0);
  PutLong(file, "TASKLIST_ET", 0xFFFFFF9Cu);  // -100
  PutLong(file, "TASKLIST_FL", 3);
  PutTask(file, 62, "Check the backup", 7, "all green", 1714557600);
  PutTask(file, 63, "Read the log", 0, "", 0);
  file.EndSubDir();
  OpenBlock(file, "S_TASKLSTR");
  PutText(file, "TASKLIST_N", "Night round");
  PutLong(file, "TASKLIST_IB", 0);
  PutLong(file, "TASKLIST_ID", 64);
  PutLong(file, "TASKLIST_ST", 2208988800u);  // 2040, after 2038
  PutLong(file, "TASKLIST_ET", 86400);
  PutLong(file, "TASKLIST_FL", 7);
  PutTask(file, 65, "Lock the door", 9, "ok", 2208992400u);
  file.EndSubDir();
  file.EndSubDir();
}

TEST_P(TTaskManagerTest, StoredBlockIsWrittenByteForByte) {
  const std::string stored = m_dir.File("stored.kvd");
  testfiles::WriteDataFile(stored, WriteStoredLists);
  TTaskManager manager(m_clock);
  LoadFrom(stored, "S_TASKMGR", manager);

  ASSERT_EQ(manager.GetLists().GetCount(), 1);
  ASSERT_EQ(manager.GetStartedLists().GetCount(), 1);
  const TTaskList& list = *manager.GetLists().GetAt(0);
  EXPECT_EQ(list.GetName(), "Morning checks");
  EXPECT_EQ(Ids(list.GetItems()), (std::vector<std::uint32_t>{30, 10, 20}));
  EXPECT_EQ(list.GetId(), 61u);
  EXPECT_EQ(list.GetTimeLimit(), -100);
  EXPECT_EQ(list.GetFlags(), 3u);
  ASSERT_EQ(list.GetTasks().GetCount(), 2);
  EXPECT_EQ(list.GetTasks().GetAt(0)->GetCompletedBy(), 7u);
  EXPECT_EQ(list.GetTasks().GetAt(0)->GetCompletionText(), "all green");
  EXPECT_EQ(list.GetTasks().GetAt(0)->GetCompletionTime().GetValue(), 1714557600);
  EXPECT_EQ(list.GetStateText(), "Open");
  EXPECT_EQ(manager.GetStartedLists().GetAt(0)->GetStartTime().GetValue(), 2208988800);
  EXPECT_EQ(manager.GetStartedLists().GetAt(0)->GetStateText(), "Completed");

  EXPECT_EQ(SavedBytes(manager, "saved.kvd"), testfiles::ReadBytes(stored));
}

TEST_P(TTaskManagerTest, StateTextFollowsTheTasks) {
  static const struct {
    const char* name;
    std::vector<std::uint32_t> completedBy;
    const char* state;
  } kCases[] = {
      {"no tasks", {}, "Completed"},
      {"one open task", {0}, "Open"},
      {"one of two open", {4, 0}, "Open"},
      {"all done", {4, 9}, "Completed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTaskList list(Now());
    for (std::uint32_t by : c.completedBy) list.AddTask(Task("t", by));
    EXPECT_EQ(list.GetStateText(), c.state);
    EXPECT_EQ(list.IsCompleted(), std::strcmp(c.state, "Completed") == 0);
  }
}

TEST_P(TTaskManagerTest, NewListDefaultsOnTheManagersClock) {
  At(2024, 5, 1, 10, 15);
  TTaskManager manager(m_clock);
  const std::uint32_t before = GetIdCounter().GetCurrent();
  TTaskList list(manager.Now());
  EXPECT_GT(list.GetId(), before);
  EXPECT_EQ(list.GetFlags(), 7u);
  EXPECT_EQ(list.GetStartTime().GetValue(), 0);
  EXPECT_FALSE(list.IsStarted());
  EXPECT_EQ(list.GetTimeLimit(), static_cast<std::int32_t>(Now().GetValue() + 86400));
  EXPECT_TRUE(list.GetName().IsEmpty());
  EXPECT_EQ(list.GetItems().GetCount(), 0);

  TTask task;
  EXPECT_GT(task.GetId(), list.GetId());
  EXPECT_FALSE(task.IsCompleted());
  EXPECT_EQ(task.GetCompletionTime().GetValue(), 0);
}

TEST_P(TTaskManagerTest, StartedListMovesToTheStartedListsOnTheNextLoad) {
  TTaskManager manager(m_clock);
  TRefPtr<TTaskList> open = MakeRef<TTaskList>(Now());
  TRefPtr<TTaskList> started = MakeRef<TTaskList>(Now());
  started->SetName("Started");
  started->SetStartTime(Local(2024, 5, 1, 8));
  started->AddTask(Task("Do it"));
  manager.AddTaskList(open);
  manager.AddTaskList(started);
  EXPECT_EQ(manager.FindTaskList(started->GetId()).Get(), started.Get());

  const std::string saved = m_dir.File("saved.kvd");
  testfiles::WriteDataFile(saved, [&](TDataFile& file) { manager.Save(file); });
  {
    TDataFile file;
    ASSERT_TRUE(testfiles::OpenAtEntry(file, saved, "S_TASKMGR"));
    const std::string layout = testfiles::BlockLayout(file);
    EXPECT_EQ(layout.rfind("S_TASKLST:0{", 0), 0u) << layout;
    EXPECT_NE(layout.find(",S_TASKLSTR:0{"), std::string::npos) << layout;
  }

  TTaskManager next(m_clock);
  LoadFrom(saved, "S_TASKMGR", next);
  EXPECT_EQ(ListIds(next.GetLists()), std::vector<std::uint32_t>{open->GetId()});
  EXPECT_EQ(ListIds(next.GetStartedLists()), std::vector<std::uint32_t>{started->GetId()});
  EXPECT_EQ(next.GetStartedLists().GetAt(0)->GetName(), "Started");
  EXPECT_EQ(next.GetStartedLists().GetAt(0)->GetTasks().GetCount(), 1);
  EXPECT_EQ(next.FindTaskList(started->GetId()).Get(), nullptr);
  next.RemoveTaskList(started->GetId());
  EXPECT_EQ(next.GetStartedLists().GetCount(), 1);
  EXPECT_EQ(next.GetLists().GetCount(), 1);
}

TEST_P(TTaskManagerTest, FindAndRemoveKeepTheOrder) {
  TTaskManager manager(m_clock);
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 3; ++i) {
    TRefPtr<TTaskList> list = MakeRef<TTaskList>(Now());
    ids.push_back(list->GetId());
    manager.AddTaskList(list);
  }
  EXPECT_EQ(manager.FindTaskList(ids[1])->GetId(), ids[1]);
  EXPECT_EQ(manager.FindTaskList(0).Get(), nullptr);
  manager.RemoveTaskList(ids[1]);
  manager.RemoveTaskList(999999);
  EXPECT_EQ(ListIds(manager.GetLists()), (std::vector<std::uint32_t>{ids[0], ids[2]}));
  EXPECT_EQ(manager.FindTaskList(ids[1]).Get(), nullptr);
}

TEST_P(TTaskManagerTest, LoadedIdsRaiseTheCounter) {
  const std::uint32_t listId = RaisingId();
  const std::uint32_t taskId = listId + 100;
  const std::string stored = m_dir.File("ids.kvd");
  testfiles::WriteDataFile(stored, [&](TDataFile& file) {
    OpenBlock(file, "S_TASKMGR");
    OpenBlock(file, "S_TASKLST");
    PutLong(file, "TASKLIST_ID", listId);
    file.EndSubDir();
    OpenBlock(file, "S_TASKLST");
    PutTask(file, taskId, "t", 0, "", 0);
    file.EndSubDir();
    file.EndSubDir();
  });
  TTaskManager manager(m_clock);
  LoadFrom(stored, "S_TASKMGR", manager);
  EXPECT_GE(GetIdCounter().GetCurrent(), taskId);
  ASSERT_EQ(manager.GetLists().GetCount(), 2);
  EXPECT_EQ(manager.GetLists().GetAt(0)->GetId(), listId);
  // A list stored without its id keeps the one its constructor took.
  EXPECT_GT(manager.GetLists().GetAt(1)->GetId(), listId);
  EXPECT_EQ(manager.GetLists().GetAt(1)->GetTasks().GetAt(0)->GetId(), taskId);
}

TEST_P(TTaskManagerTest, UnknownEntriesAreSkippedAndMissingKeysKeepTheirDefaults) {
  At(2024, 5, 1, 10, 15);
  const std::string stored = m_dir.File("odd.kvd");
  testfiles::WriteDataFile(stored, [&](TDataFile& file) {
    OpenBlock(file, "S_TASKMGR");
    PutLong(file, "S_SOMETHING", 4);
    OpenBlock(file, "S_TASKLST");
    PutText(file, "TASKLIST_N", "Only a name");
    PutLong(file, "TASKLIST_XX", 1);
    file.EndSubDir();
    file.EndSubDir();
    PutLong(file, "AFTER", 1);
  });
  TTaskManager manager(m_clock);
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, stored, "S_TASKMGR"));
  manager.Load(file);
  // Back on the block's entry: the walk goes on with the entry after it.
  EXPECT_EQ(file.GetNext(), "AFTER");
  ASSERT_EQ(manager.GetLists().GetCount(), 1);
  const TTaskList& list = *manager.GetLists().GetAt(0);
  EXPECT_EQ(list.GetName(), "Only a name");
  EXPECT_EQ(list.GetFlags(), 7u);
  EXPECT_EQ(list.GetTimeLimit(), static_cast<std::int32_t>(Now().GetValue() + 86400));
}

TEST_P(TTaskManagerTest, SaveWaitsForAPageHoldingTheLock) {
  TTaskManager manager(m_clock);
  std::atomic<bool> stop{false};
  // A page thread that adds and removes lists under the lock while saves run.
  std::thread page([&] {
    while (!stop.load()) {
      TSemaphoreGuard hold(manager.GetLock(), std::chrono::milliseconds(9000));
      if (!hold.IsHeld()) {
        ADD_FAILURE() << "the page could not have the lock";
        return;
      }
      TRefPtr<TTaskList> list = MakeRef<TTaskList>(manager.Now());
      list->AddTask(Task("x"));
      manager.AddTaskList(list);
      if (manager.GetLists().GetCount() > 5) {
        manager.RemoveTaskList(manager.GetLists().GetAt(0)->GetId());
      }
    }
  });
  for (int i = 0; i < 50; ++i) {
    const std::string path = m_dir.File("race.kvd");
    testfiles::WriteDataFile(path, [&](TDataFile& file) { EXPECT_TRUE(manager.Save(file)); });
    TDataFile file;
    ASSERT_TRUE(testfiles::OpenAtEntry(file, path, "S_TASKMGR"));
    const std::string layout = testfiles::BlockLayout(file);
    EXPECT_EQ(layout.find("S_TASKLSTR"), std::string::npos);
  }
  stop = true;
  page.join();
  EXPECT_TRUE(manager.GetLock().TryAcquire());
}

TEST(TTaskClassesTest, CreatedByNameAfterTheAgentKinds) {
  TClassRegistry registry;
  TAgentRegistry::RegisterAgentClasses(registry, TPtrArray<TClassRecord*>());
  const int agentRecords = registry.GetCount();
  RegisterTaskClasses(registry);
  registry.Freeze();
  ASSERT_EQ(registry.GetCount(), agentRecords + 2);
  EXPECT_EQ(agentRecords, TAgentRegistry::kKindCount + 1);
  for (int i = 0; i < TAgentRegistry::kKindCount; ++i) {
    const char* name = TAgentRegistry::kKinds[i].className;
    SCOPED_TRACE(name);
    EXPECT_EQ(TAgentRegistry::GetKindNumber(registry, name), i);
  }
  EXPECT_EQ(TAgentRegistry::GetKindNumber(registry, "TShutdownTask"), agentRecords);
  EXPECT_EQ(TAgentRegistry::GetKindNumber(registry, "TSendMessageTask"), agentRecords + 1);

  static const struct {
    const char* name;
  } kCases[] = {{"TShutdownTask"}, {"TSendMessageTask"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TObject> object(registry.CreateObject(c.name));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetClassName(), c.name);
    EXPECT_STREQ(object->GetBaseClassName(), "TObject");
    EXPECT_EQ(object->GetClassInstance(), object.get());
  }
  std::unique_ptr<TObject> shutdown(registry.CreateObject("TShutdownTask"));
  const auto* task = dynamic_cast<TShutdownTask*>(shutdown.get());
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetMessage(), "OVT will reboot this computer");
  EXPECT_EQ(task->GetNumber(), 10u);
  EXPECT_TRUE(task->GetText().IsEmpty());
  std::unique_ptr<TObject> message(registry.CreateObject("TSendMessageTask"));
  const auto* send = dynamic_cast<TSendMessageTask*>(message.get());
  ASSERT_NE(send, nullptr);
  for (int i = 0; i < TSendMessageTask::kTextCount; ++i) EXPECT_TRUE(send->GetText(i).IsEmpty());

  // The agent-kind lists leave the task classes out.
  TPtrArray<TClassRecord*> kinds;
  TAgentRegistry::ListAgentKinds(registry, kinds, false);
  for (TClassRecord* record : kinds) {
    EXPECT_EQ(std::strstr(record->className, "Task"), nullptr) << record->className;
  }
  TPtrArray<TClassRecord*> records;
  TAgentRegistry::ListAgentRecords(registry, records);
  for (TClassRecord* record : records) {
    EXPECT_EQ(std::strstr(record->className, "Task"), nullptr) << record->className;
  }
}

}  // namespace
}  // namespace ov
