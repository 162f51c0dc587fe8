#include "core/TDependencyLevel.h"

#include "foundation/TDataFile.h"

namespace ov {

void TDependencyLevel::Load(TDataFile& file) {
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name != TDependencyNode::kBlockKey) continue;
    TRefPtr<TDependencyNode> node = MakeRef<TDependencyNode>();
    AddNode(node.Get());
    node->Load(file);
  }
  file.GetParent();
}

void TDependencyLevel::Save(TDataFile& file) const {
  for (const TRefPtr<TDependencyNode>& node : m_nodes) {
    file.BeginEntry(TDependencyNode::kBlockKey);
    file.EndEntry(0, 0);
    file.BeginSubDir();
    node->Save(file);
    file.EndSubDir();
  }
}

void TDependencyLevel::AddNode(TDependencyNode* node) {
  if (node != nullptr) m_nodes.Add(TRefPtr<TDependencyNode>(node));
}

TRefPtr<TDependencyNode> TDependencyLevel::GetNode(int index) const {
  if (index < 0 || index >= m_nodes.GetCount()) return nullptr;
  return m_nodes[index];
}

int TDependencyLevel::IndexOfNode(uint32_t nodeId) const {
  for (int i = 0; i < m_nodes.GetCount(); ++i) {
    if (m_nodes[i]->GetId() == nodeId) return i;
  }
  return -1;
}

TRefPtr<TDependencyNode> TDependencyLevel::FindNode(uint32_t nodeId) const {
  return GetNode(IndexOfNode(nodeId));
}

TRefPtr<TDependencyNode> TDependencyLevel::FindNodeByAgent(uint32_t agentId) const {
  for (const TRefPtr<TDependencyNode>& node : m_nodes) {
    if (node->GetAgentId() == agentId) return node;
  }
  return nullptr;
}

TRefPtr<TDependencyNode> TDependencyLevel::FindChild(uint32_t parentId, int n) const {
  for (const TRefPtr<TDependencyNode>& node : m_nodes) {
    if (node->GetParentId() == parentId && n-- == 0) return node;
  }
  return nullptr;
}

bool TDependencyLevel::ContainsAgent(uint32_t agentId) const {
  for (const TRefPtr<TDependencyNode>& node : m_nodes) {
    if (node->TestsAgent(agentId)) return true;
  }
  return false;
}

bool TDependencyLevel::RemoveAgent(uint32_t agentId) {
  bool changed = false;
  if (agentId == 0) return false;
  for (const TRefPtr<TDependencyNode>& node : m_nodes) {
    if (node->GetAgentId() == agentId) {
      node->SetAgentId(0);
      changed = true;
    }
  }
  return changed;
}

void TDependencyLevel::ClearPassed() {
  for (const TRefPtr<TDependencyNode>& node : m_nodes) node->SetPassed(false);
}

void TDependencyLevel::ClearParentLinks() {
  for (const TRefPtr<TDependencyNode>& node : m_nodes) node->SetParentLink(nullptr);
}

}  // namespace ov
