// TDependencyNode: one node of a dependency tree: the agent it tests and the node it depends
// on. Shared by reference between the tree, its dependency thread and the tree pages. The
// ids and the passed flag are atomic because the dependency thread reads them under the
// tree's own lock while the manager's repairs change them under the trees' list lock; the
// display fields belong to the tree page and are guarded by the trees' list lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile;

class TDependencyNode : public TRefCounted {
 public:
  static constexpr const char* kBlockKey = "TAVRIX_DPN";
  static constexpr const char* kIdKey = "TAVRIX_DPN_ID";
  static constexpr const char* kParentIdKey = "TAVRIX_DPN_PID";
  static constexpr const char* kAgentIdKey = "TAVRIX_DPN_AID";

  TDependencyNode() = default;
  TDependencyNode(uint32_t id, uint32_t parentId, uint32_t agentId)
      : m_id(id), m_parentId(parentId), m_agentId(agentId) {}
  ~TDependencyNode() override = default;
  TDependencyNode(const TDependencyNode&) = delete;
  TDependencyNode& operator=(const TDependencyNode&) = delete;

  // Positioned on the node's entry: reads its sub-directory (other keys skipped, missing keys
  // left at 0), steps back to the parent and raises the global id counter to the node id.
  void Load(TDataFile& file);
  // Writes the three keys into the sub-directory the level opened for the node.
  void Save(TDataFile& file) const;

  uint32_t GetId() const { return m_id.load(); }
  void SetId(uint32_t id) { m_id.store(id); }
  // 0: the node has no parent.
  uint32_t GetParentId() const { return m_parentId.load(); }
  void SetParentId(uint32_t id) { m_parentId.store(id); }
  // 0: the node's agent was removed.
  uint32_t GetAgentId() const { return m_agentId.load(); }
  void SetAgentId(uint32_t id) { m_agentId.store(id); }

  // An optional direct link to the parent node (none after loading). The link is dropped by
  // the tree when it goes away, so links between its own nodes never keep them alive.
  TRefPtr<TDependencyNode> GetParentLink() const { return m_parentLink; }
  void SetParentLink(TDependencyNode* parent) { m_parentLink = parent; }
  // True when this node tests the agent, or, following the parent links, an ancestor does.
  // A chain that loops back on itself is followed only as far as it is new.
  bool TestsAgent(uint32_t agentId) const;

  // The node's agent tested Ok (or no longer exists) in the dependency thread's current pass.
  bool IsPassed() const { return m_passed.load(); }
  void SetPassed(bool passed) { m_passed.store(passed); }

  // Run-time fields the tree page fills on its display copy; never stored.
  TString GetAgentName() const { return m_agentName; }
  void SetText1(const TString& agentName) { m_agentName = agentName; }
  TString GetParentName() const { return m_parentName; }
  void SetText2(const TString& parentName) { m_parentName = parentName; }
  uint32_t GetState() const { return m_state; }
  void SetState(uint32_t state) { m_state = state; }
  uint32_t GetAgentStatus() const { return m_agentStatus; }
  void SetAgentStatus(uint32_t status) { m_agentStatus = status; }
  bool IsAgentActive() const { return m_agentActive; }
  void SetAgentActive(bool active) { m_agentActive = active; }
  // The object the node's agent belongs to (set by the tree repair and the pages).
  uint32_t GetObjectId() const { return m_objectId; }
  void SetObjectId(uint32_t id) { m_objectId = id; }
  bool IsObjectActive() const { return m_objectActive; }
  void SetObjectActive(bool active) { m_objectActive = active; }
  bool IsObjectInMaintenance() const { return m_objectMaintenance; }
  void SetObjectInMaintenance(bool on) { m_objectMaintenance = on; }
  uint32_t GetNetworkId() const { return m_networkId; }
  void SetNetworkId(uint32_t id) { m_networkId = id; }
  bool IsNetworkActive() const { return m_networkActive; }
  void SetNetworkActive(bool active) { m_networkActive = active; }
  bool HasChildren() const { return m_hasChildren; }
  void SetHasChildren(bool on) { m_hasChildren = on; }

 private:
  std::atomic<uint32_t> m_id{0};
  std::atomic<uint32_t> m_parentId{0};
  std::atomic<uint32_t> m_agentId{0};
  std::atomic<bool> m_passed{false};
  TRefPtr<TDependencyNode> m_parentLink;

  TString m_agentName;
  TString m_parentName;
  uint32_t m_state = 0;
  uint32_t m_agentStatus = 0;
  bool m_agentActive = true;
  uint32_t m_objectId = 0;
  bool m_objectActive = true;
  bool m_objectMaintenance = false;
  uint32_t m_networkId = 0;
  bool m_networkActive = true;
  bool m_hasChildren = false;
};

}  // namespace ov
