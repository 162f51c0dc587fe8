// TDependencyLevel: one level of a dependency tree, its nodes in the order the tree page shows
// them. Shared by reference; its array is guarded by the owning tree's lock (structure
// changes) and the trees' list lock, as the tree says.
#pragma once

#include <cstdint>

#include "core/TDependencyNode.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"

namespace ov {

class TDataFile;

class TDependencyLevel : public TRefCounted {
 public:
  static constexpr const char* kBlockKey = "TAVRIX_DEPL";

  TDependencyLevel() = default;
  ~TDependencyLevel() override = default;
  TDependencyLevel(const TDependencyLevel&) = delete;
  TDependencyLevel& operator=(const TDependencyLevel&) = delete;

  // Positioned on the level's entry: appends a node for every node entry of its
  // sub-directory (other keys skipped) and steps back to the parent.
  void Load(TDataFile& file);
  // Writes one node entry with its sub-directory per node, in order, into the sub-directory
  // the tree opened for the level.
  void Save(TDataFile& file) const;

  void AddNode(TDependencyNode* node);
  // Null when the index is out of range.
  TRefPtr<TDependencyNode> GetNode(int index) const;
  int GetNodeCount() const { return m_nodes.GetCount(); }
  // Ignored when the index is out of range.
  void RemoveNodeAt(int index) { m_nodes.RemoveAt(index); }
  // The index of the node with that id, or -1.
  int IndexOfNode(uint32_t nodeId) const;
  TRefPtr<TDependencyNode> FindNode(uint32_t nodeId) const;
  // The first node that tests the agent itself (its own agent id).
  TRefPtr<TDependencyNode> FindNodeByAgent(uint32_t agentId) const;
  // The n-th node (from 0) whose parent node id is parentId, or null.
  TRefPtr<TDependencyNode> FindChild(uint32_t parentId, int n) const;
  // True when a node tests the agent (TDependencyNode::TestsAgent).
  bool ContainsAgent(uint32_t agentId) const;
  // Sets the agent id of every node whose own agent id is agentId to 0; the nodes stay.
  // True when a node changed.
  bool RemoveAgent(uint32_t agentId);
  // Clears the passed flag of every node.
  void ClearPassed();
  // Drops the parent links of every node.
  void ClearParentLinks();

 private:
  TPtrArray<TRefPtr<TDependencyNode>> m_nodes;
};

}  // namespace ov
