// TDependencyTree: agents that are tested in tree order by a thread of their own instead of by
// the tick; a node is tested only when its parent node passed in the current pass. Shared by
// reference between the manager's tree list, the tree's dependency thread and the pages.
// Guarding: name, description and the display fields are guarded by the manager's trees
// lock; the levels, nodes and cursor by the tree's own lock (GetLock), which the dependency
// thread holds for writing while it moves the cursor and the pages take when they add or
// remove nodes; the settings values, flags and node ids are atomic, so the thread can read
// them while a page or a repair changes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile;
class TDependencyThread;

class TDependencyTree : public TRefCounted {
 public:
  static constexpr const char* kBlockKey = "TAVRIX_DEPT";
  static constexpr const char* kIdKey = "TAVRIX_DEPT_ID";
  static constexpr const char* kTestTimeKey = "TAVRIX_DEPTT";
  static constexpr const char* kUseTreeAlarmCountKey = "TAVRIX_DEPT_AG";
  static constexpr const char* kTreeAlarmCountKey = "TAVRIX_DEPAC";
  static constexpr const char* kIgnoreDeactivatedKey = "TAVRIX_INDEA";
  static constexpr const char* kNameKey = "TAVRIX_DEPT_NM";
  static constexpr const char* kDescriptionKey = "TAVRIX_DEPT_DS";

  static constexpr uint32_t kDefaultTestTime = 60;
  static constexpr uint32_t kDefaultTreeAlarmCount = 5;
  // A tree made on the pages gets this many empty levels.
  static constexpr int kPageLevels = 5;

  // An empty tree (id 0, no levels, active) whose last test time is now.
  TDependencyTree();
  // The same, with the last test time given (seconds since 1970).
  explicit TDependencyTree(int64_t createdAt);
  // Drops the parent links between its nodes, so that they never keep each other alive.
  ~TDependencyTree() override;
  TDependencyTree(const TDependencyTree&) = delete;
  TDependencyTree& operator=(const TDependencyTree&) = delete;

  // ---- Settings block ----
  // Positioned on the tree's entry: reads its sub-directory in any order (other keys
  // skipped, missing keys keep their defaults), appends a level for every level entry and
  // raises the global id counter to the tree id and every node id. The tree's active flag
  // is not stored: it stays on.
  void Load(TDataFile& file);
  // Writes the whole block: the tree's entry with its sub-directory, the values, then one
  // level entry per level with its nodes.
  void Save(TDataFile& file) const;

  // ---- Levels and nodes ----
  void AddLevel(TDependencyLevel* level);
  int GetLevelCount() const { return m_levels.GetCount(); }
  // Null when the index is out of range.
  TRefPtr<TDependencyLevel> GetLevel(int index) const;
  // The level after the given one, or null after the last one (or when it is not this
  // tree's).
  TRefPtr<TDependencyLevel> GetNextLevel(const TDependencyLevel* level) const;
  // Appends empty levels until there are five; nothing with five or more.
  void EnsureFiveLevels();
  // The node with that id in any level, and the index of its level (-1 when none).
  TRefPtr<TDependencyNode> FindNode(uint32_t nodeId, int* levelIndex = nullptr) const;
  // The first node, in level order, whose own agent id is agentId.
  TRefPtr<TDependencyNode> FindNodeByAgent(uint32_t agentId) const;
  // True when some node of some level tests the agent (TDependencyNode::TestsAgent).
  bool ContainsAgent(uint32_t agentId) const;
  // Sets the agent id of every node testing that agent to 0; the nodes stay in place. True
  // when a node changed.
  bool RemoveAgent(uint32_t agentId);
  int GetNodeCount() const;

  // ---- Cursor (the dependency thread, under the tree's lock for writing) ----
  // The agent id of the node under the cursor and, in nodeId, its node id; 0 and 0 when the
  // cursor is on no node.
  uint32_t GetCurrentAgentId(uint32_t& nodeId) const;
  // The agent id and node id of the parent of the node under the cursor; 0 and 0 when that
  // node or its parent does not exist (a parent id naming no node means no parent).
  uint32_t GetCurrentParentAgentId(uint32_t& nodeId) const;
  // True when the cursor moved to the next node of its level; false (cursor kept) at the
  // level's end, and false after a reset when the cursor level does not exist.
  bool NextNode();
  // Node 0 of the next level; past the last level (or from a level that does not exist) a
  // reset, which starts a new pass.
  void NextLevel();
  // Level 0, node 0, and every node's passed flag cleared.
  void ResetCursor();
  int GetCursorLevel() const { return static_cast<int>(m_cursorLevel); }
  int GetCursorNode() const { return static_cast<int>(m_cursorNode); }
  // True when more than one slot (test time / node count, at least one second) has passed
  // since the last test time; never for a tree without nodes.
  bool IsTestDue(int64_t now) const;
  int64_t GetLastTestTime() const { return m_lastTestTime.load(); }
  void SetLastTestTime(int64_t time) { m_lastTestTime.store(time); }

  // ---- Values ----
  uint32_t GetId() const { return m_id.load(); }
  void SetId(uint32_t id) { m_id.store(id); }
  TString GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  TString GetDescription() const { return m_description; }
  void SetDescription(const TString& text) { m_description = text; }
  // Seconds for one pass over all nodes.
  uint32_t GetTestTime() const { return m_testTime.load(); }
  void SetTestTime(uint32_t seconds) { m_testTime.store(seconds); }
  // Replaces the agents' alarm generation when UsesTreeAlarmCount is set.
  uint32_t GetTreeAlarmCount() const { return m_treeAlarmCount.load(); }
  void SetTreeAlarmCount(uint32_t count) { m_treeAlarmCount.store(count); }
  bool UsesTreeAlarmCount() const { return m_useTreeAlarmCount.load(); }
  void SetUseTreeAlarmCount(bool on) { m_useTreeAlarmCount.store(on); }
  // Test the agents even when their object or network is inactive.
  bool IgnoresDeactivated() const { return m_ignoreDeactivated.load(); }
  void SetIgnoreDeactivated(bool on) { m_ignoreDeactivated.store(on); }
  // An inactive tree is not tested; every tree is active again after a restart.
  bool IsActive() const { return m_active.load(); }
  void SetActive(bool on) { m_active.store(on); }

  TReadWriteLock& GetLock() { return m_lock; }

  // ---- The tree's dependency thread ----
  // The thread testing this tree; null until the manager starts one. Read and set under the
  // manager's trees lock held for writing; the tree only keeps it.
  // The thread hands itself over from its own stack while the manager looks, hence the mutex.
  std::shared_ptr<TDependencyThread> GetThread() const {
    std::lock_guard lock(m_threadMutex);
    return m_thread;
  }
  void SetThread(std::shared_ptr<TDependencyThread> thread) {
    std::lock_guard lock(m_threadMutex);
    m_thread = std::move(thread);
  }
  // Set when the tree is deleted: its thread ends after its current step, and a tree that
  // has it set never gets a thread again. The thread looks at it once per step beside its
  // own run flag.
  void RequestThreadStop() { m_threadStopRequested.store(true); }
  bool IsThreadStopRequested() const { return m_threadStopRequested.load(); }

 private:
  TPtrArray<TRefPtr<TDependencyLevel>> m_levels;
  TString m_name;
  TString m_description;
  std::atomic<uint32_t> m_testTime{kDefaultTestTime};
  std::atomic<uint32_t> m_treeAlarmCount{kDefaultTreeAlarmCount};
  std::atomic<bool> m_useTreeAlarmCount{false};
  std::atomic<uint32_t> m_id{0};
  std::atomic<bool> m_ignoreDeactivated{false};
  std::atomic<bool> m_active{true};
  mutable std::mutex m_threadMutex;
  std::shared_ptr<TDependencyThread> m_thread;
  std::atomic<bool> m_threadStopRequested{false};
  uint32_t m_cursorLevel = 0;
  uint32_t m_cursorNode = 0;
  std::atomic<int64_t> m_lastTestTime{0};
  TReadWriteLock m_lock;
};

}  // namespace ov
