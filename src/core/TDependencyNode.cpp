#include "core/TDependencyNode.h"

#include <unordered_set>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

void TDependencyNode::Load(TDataFile& file) {
  // An entry without a sub-directory holds no keys; walking on would read the entries after
  // it as this node's and step back one level too far.
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    uint32_t value = 0;
    if (name == kIdKey) {
      file.GetFile()->ReadLong(&value);
      m_id.store(value);
      GetIdCounter().Raise(value);
    } else if (name == kParentIdKey) {
      file.GetFile()->ReadLong(&value);
      m_parentId.store(value);
    } else if (name == kAgentIdKey) {
      file.GetFile()->ReadLong(&value);
      m_agentId.store(value);
    }
  }
  file.GetParent();
}

void TDependencyNode::Save(TDataFile& file) const {
  const uint32_t values[] = {m_id.load(), m_parentId.load(), m_agentId.load()};
  const char* const keys[] = {kIdKey, kParentIdKey, kAgentIdKey};
  for (int i = 0; i < 3; ++i) {
    file.BeginEntry(keys[i]);
    file.GetFile()->WriteLong(&values[i]);
    file.EndEntry(0, 0);
  }
}

bool TDependencyNode::TestsAgent(uint32_t agentId) const {
  // No agent has id 0: a node whose agent was removed tests nothing.
  if (agentId == 0) return false;
  if (GetAgentId() == agentId) return true;
  if (!m_parentLink) return false;
  std::unordered_set<const TDependencyNode*> seen{this};
  for (const TDependencyNode* node = m_parentLink.Get(); node != nullptr && seen.insert(node).second;
       node = node->m_parentLink.Get()) {
    if (node->GetAgentId() == agentId) return true;
  }
  return false;
}

}  // namespace ov
