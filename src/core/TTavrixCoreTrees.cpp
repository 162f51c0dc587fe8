// The manager's operations on its dependency trees.
#include "core/TTavrixCore.h"
#include "foundation/TDataFile.h"

namespace ov {

TRefPtr<TDependencyTree> TTavrixCore::GetDependencyTree(int index) const {
  if (index < 0 || index >= m_dependencyTrees.GetCount()) return nullptr;
  return m_dependencyTrees[index];
}

void TTavrixCore::AddDependencyTree(TDependencyTree* tree) {
  if (tree != nullptr) m_dependencyTrees.Add(TRefPtr<TDependencyTree>(tree));
}

TRefPtr<TDependencyTree> TTavrixCore::FindDependencyTree(uint32_t id) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    if (tree->GetId() == id) return tree;
  }
  return nullptr;
}

TRefPtr<TDependencyTree> TTavrixCore::FindDependencyTreeOfAgent(uint32_t agentId) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    if (tree->ContainsAgent(agentId)) return tree;
  }
  return nullptr;
}

bool TTavrixCore::IsAgentInOtherDependencyTree(uint32_t agentId,
                                               const TDependencyTree* skip) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    if (tree.Get() != skip && tree->ContainsAgent(agentId)) return true;
  }
  return false;
}

void TTavrixCore::SaveDependencyTrees(TDataFile& file) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) tree->Save(file);
}

}  // namespace ov
