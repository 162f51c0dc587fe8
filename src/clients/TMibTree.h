// TMibTree: named SNMP object nodes in insertion order, with their numeric OIDs resolved from
// parent names (Link), merged from a freshly parsed tree (MibTreeMerge) and written to the
// enciphered file tavrixmib.kvb (MibTreeSave). The core holds one for the whole run; the MIB
// parser is a tree with working lists of its own. Look-ups give the first node in list order,
// as a walk of the list would, through indexes kept beside it.
// Not thread-safe by itself: whoever shares a tree between threads holds GetLock (a timed
// mutex) around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "clients/TMibNode.h"
#include "foundation/TFileKey.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "foundation/TTimedMutex.h"

namespace ov {

class TMibTree : public TRefCounted {
 public:
  // A walk up the parent names longer than this is taken for a circle: the node stays
  // unlinked.
  static constexpr int kMaxWalkSteps = 500;
  // How long the users of a shared tree wait for its lock.
  static constexpr int kLockTimeoutMs = 9000;

  TMibTree() = default;
  TMibTree(const TMibTree&) = delete;
  TMibTree& operator=(const TMibTree&) = delete;

  TTimedMutex& GetLock() { return m_lock; }

  // Appends the node (no check for duplicates). REQUIRES: node is not null.
  void Add(TMibNode* node);
  std::size_t GetCount() const { return m_nodes.size(); }
  TMibNode* GetAt(std::size_t index) const { return m_nodes[index].Get(); }
  const std::vector<TRefPtr<TMibNode>>& GetNodes() const { return m_nodes; }

  // The first node whose OID equals the text exactly (".1.3.6" is not "1.3.6"); null when
  // none. The pointer is valid while the tree holds the node; callers that keep it take a
  // reference.
  TMibNode* FindNode(std::string_view oid) const;
  // The first node whose OID equals the given node's.
  TMibNode* FindByOid(const TMibNode& node) const { return FindNode(node.GetOid().View()); }
  // The first node whose name equals the given node's parent name, ignoring ASCII case.
  TMibNode* FindParent(const TMibNode& node) const;
  // The last node without a parent.
  TMibNode* FindRoot() const;

  // Gives every node without a parent its OID and name path from its parent names, and its
  // parent where one is found.
  void Link();

  // Takes every node of `imported` whose OID this tree lacks, links and numbers the tree.
  // False with the reason in `error` (this tree unchanged) when the imported tree is empty,
  // has no root, or has a root other than "iso" whose parent this tree lacks.
  bool MibTreeMerge(const TMibTree& imported, TString* error, std::uint32_t* added);
  // Writes the tree to `path`, enciphered with `key` (mode 0600). Throws the TException of
  // TFile when the file cannot be created or written.
  void MibTreeSave(const TString& path, const TFileKey& key) const;

 private:
  // The first node named `name`, ignoring ASCII case.
  TMibNode* FindByName(std::string_view name) const;
  // Follows the parent names up from the node; false after kMaxWalkSteps steps.
  bool BuildPaths(const TMibNode& node, std::string* oidPrefix, std::string* namePrefix) const;
  void RebuildOidIndex();

  std::vector<TRefPtr<TMibNode>> m_nodes;
  // First node per OID, and per ASCII-folded name. Nodes keep their names; their OIDs change
  // only when a tree that holds them links, after which the OID index is rebuilt.
  std::unordered_map<std::string, TMibNode*> m_byOid;
  std::unordered_map<std::string, TMibNode*> m_byName;
  TTimedMutex m_lock;
};

}  // namespace ov
