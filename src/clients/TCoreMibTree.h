// TCoreMibTree: the core's MIB tree as the manager holds it: the one long-lived TMibTree and
// the thread that imports dropped MIB files into it. Look-ups take the tree's lock, so they
// may run while an import merges. Owned by the manager; thread-safe.
#pragma once

#include <memory>
#include <string_view>

#include "clients/TMibTree.h"
#include "clients/TTavrixMIBParserThread.h"
#include "core/IMibTree.h"
#include "foundation/TRefPtr.h"

namespace ov {

class IClientContext;

class TCoreMibTree : public IMibTree {
 public:
  // REQUIRES: the context outlives this object (the manager owns both).
  explicit TCoreMibTree(IClientContext& context);
  ~TCoreMibTree() override;

  void StartImportThread() override;
  void StopImportThread() override;

  // The node of that OID (exact text), held for the caller; null when there is none or when
  // the tree's lock is not had within 9000 ms.
  TRefPtr<TMibNode> FindNode(std::string_view oid);
  // The node's name and description, copied under the tree's lock.
  bool FindNode(std::string_view oid, TString& name, TString& description) override;

  TMibTree& GetTree() { return *m_tree; }

 private:
  TRefPtr<TMibTree> m_tree;
  std::unique_ptr<TTavrixMIBParserThread> m_thread;
};

}  // namespace ov
