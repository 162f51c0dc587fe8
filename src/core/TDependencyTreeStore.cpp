#include "core/TDependencyTreeStore.h"

#include "foundation/RecordList.h"
#include "foundation/TDataFile.h"

namespace ov {

TRefPtr<TDependencyTree> TDependencyTreeStore::GetDependencyTree(int index) const {
  return RecordAt(m_dependencyTrees, index);
}

void TDependencyTreeStore::AddDependencyTree(TDependencyTree* tree) {
  if (tree != nullptr) m_dependencyTrees.Add(TRefPtr<TDependencyTree>(tree));
}

TRefPtr<TDependencyTree> TDependencyTreeStore::FindDependencyTree(uint32_t id) const {
  return FindById(m_dependencyTrees, id);
}

TRefPtr<TDependencyTree> TDependencyTreeStore::FindDependencyTreeOfAgent(uint32_t agentId) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    if (tree->ContainsAgent(agentId)) return tree;
  }
  return nullptr;
}

bool TDependencyTreeStore::IsAgentInOtherDependencyTree(uint32_t agentId,
                                                        const TDependencyTree* skip) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    if (tree.Get() != skip && tree->ContainsAgent(agentId)) return true;
  }
  return false;
}

bool TDependencyTreeStore::RemoveDependencyTree(uint32_t id) {
  const int index = IndexOfId(m_dependencyTrees, id);
  if (index < 0) return false;
  m_dependencyTrees.RemoveAt(index);
  return true;
}

void TDependencyTreeStore::SaveDependencyTrees(TDataFile& file) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) tree->Save(file);
}

}  // namespace ov
