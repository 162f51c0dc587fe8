// TDependencyTreeStore: the dependency trees. Owned by the model
// (TModel::GetDependencyTreeStore) and guarded by the dependency-trees lock, which the
// caller holds: as a reader to find, as a writer to add or remove; that lock is always taken
// with a time-out. Not thread-safe on its own. Trees are handed out with a reference, so a
// caller may keep one after the lock is released. Repairs that touch agents stay with the
// manager.
#pragma once

#include <cstdint>

#include "core/TDependencyTree.h"
#include "core/TListLocks.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"

namespace ov {

class TDataFile;

class TDependencyTreeStore {
 public:
  // `locks` is the manager's one set; the store uses its dependency-trees lock.
  explicit TDependencyTreeStore(TListLocks::TSet& locks) : m_locks(locks) {}
  TDependencyTreeStore(const TDependencyTreeStore&) = delete;
  TDependencyTreeStore& operator=(const TDependencyTreeStore&) = delete;

  int GetDependencyTreeCount() const { return m_dependencyTrees.GetCount(); }
  // Null when the index is out of range.
  TRefPtr<TDependencyTree> GetDependencyTree(int index) const;
  // Appends the tree (its id is kept), holding a reference.
  void AddDependencyTree(TDependencyTree* tree);
  TRefPtr<TDependencyTree> FindDependencyTree(uint32_t id) const;
  // The first tree, in list order, that contains the agent; null when none does.
  TRefPtr<TDependencyTree> FindDependencyTreeOfAgent(uint32_t agentId) const;
  // True when a tree other than `skip` contains the agent.
  bool IsAgentInOtherDependencyTree(uint32_t agentId, const TDependencyTree* skip) const;
  // Takes the first tree of that id out of the list; false when no tree has the id. Its
  // agents' flags and its thread are the manager's (DeleteDependencyTree).
  bool RemoveDependencyTree(uint32_t id);
  // Writes the block of every tree in list order.
  void SaveDependencyTrees(TDataFile& file) const;

  TReadWriteLock& GetLock() { return m_locks.Get(TListLocks::kDependencyTrees); }

 private:
  TListLocks::TSet& m_locks;
  TPtrArray<TRefPtr<TDependencyTree>> m_dependencyTrees;
};

}  // namespace ov
