#include "clients/TCoreMibTree.h"

#include <chrono>
#include <mutex>

namespace ov {

TCoreMibTree::TCoreMibTree(IClientContext& context)
    : m_tree(MakeRef<TMibTree>()),
      m_thread(std::make_unique<TTavrixMIBParserThread>(context, *m_tree)) {}

TCoreMibTree::~TCoreMibTree() { StopImportThread(); }

void TCoreMibTree::StartImportThread() { (void)m_thread->Start(); }

void TCoreMibTree::StopImportThread() { m_thread->Stop(); }

TRefPtr<TMibNode> TCoreMibTree::FindNode(std::string_view oid) {
  std::unique_lock hold(m_tree->GetLock(), std::defer_lock);
  if (!hold.try_lock_for(std::chrono::milliseconds(TMibTree::kLockTimeoutMs))) return nullptr;
  return TRefPtr<TMibNode>(m_tree->FindNode(oid));
}

bool TCoreMibTree::FindNode(std::string_view oid, TString& name, TString& description) {
  std::unique_lock hold(m_tree->GetLock(), std::defer_lock);
  if (!hold.try_lock_for(std::chrono::milliseconds(TMibTree::kLockTimeoutMs))) return false;
  const TMibNode* node = m_tree->FindNode(oid);
  if (node == nullptr) return false;
  name = node->GetName();
  description = node->GetDescription();
  return true;
}

}  // namespace ov
