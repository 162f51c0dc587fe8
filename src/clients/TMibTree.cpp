#include "clients/TMibTree.h"

#include <algorithm>

#include "foundation/AsciiCase.h"
#include "foundation/TFile.h"

namespace ov {

namespace {

// True when `candidate` is `node` or lies below it: making it the node's parent would close
// a circle. Parents set by one tree cannot do that, but a node shared with another tree may
// carry a parent that tree gave it.
bool IsAtOrBelow(const TMibNode* candidate, const TMibNode* node) {
  for (const TMibNode* step = candidate; step != nullptr; step = step->GetParent()) {
    if (step == node) return true;
  }
  return false;
}

}  // namespace

void TMibTree::Add(TMibNode* node) {
  m_nodes.emplace_back(node);
  m_byOid.try_emplace(node->GetOid().Str(), node);
  m_byName.try_emplace(FoldCase(node->GetName().View()), node);
}

TMibNode* TMibTree::FindNode(std::string_view oid) const {
  const auto found = m_byOid.find(std::string(oid));
  return found == m_byOid.end() ? nullptr : found->second;
}

TMibNode* TMibTree::FindByName(std::string_view name) const {
  const auto found = m_byName.find(FoldCase(name));
  return found == m_byName.end() ? nullptr : found->second;
}

TMibNode* TMibTree::FindParent(const TMibNode& node) const {
  return FindByName(node.GetParentName().View());
}

TMibNode* TMibTree::FindRoot() const {
  for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
    if ((*it)->GetParent() == nullptr) return it->Get();
  }
  return nullptr;
}

bool TMibTree::BuildPaths(const TMibNode& node, std::string* oidPrefix,
                          std::string* namePrefix) const {
  std::vector<const TMibNode*> chain;
  std::string_view parentName = node.GetParentName().View();
  int steps = 0;
  while (!parentName.empty()) {
    if (++steps > kMaxWalkSteps) return false;
    const TMibNode* parent = FindByName(parentName);
    if (parent == nullptr) break;
    chain.push_back(parent);
    parentName = parent->GetParentName().View();
  }
  oidPrefix->clear();
  namePrefix->clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    *oidPrefix += (*it)->GetNumber().Str();
    *oidPrefix += '.';
    *namePrefix += (*it)->GetName().Str();
    *namePrefix += '.';
  }
  return true;
}

void TMibTree::Link() {
  std::string oidPrefix;
  std::string namePrefix;
  for (const TRefPtr<TMibNode>& node : m_nodes) {
    if (node->GetParent() != nullptr) continue;
    if (!BuildPaths(*node, &oidPrefix, &namePrefix)) continue;
    // A root has no parent name; a node with none is never made the child of a nameless one.
    if (!node->GetParentName().IsEmpty()) {
      TMibNode* parent = FindParent(*node);
      if (parent != nullptr && !IsAtOrBelow(parent, node.Get())) node->SetParent(parent);
    }
    node->SetOid(TString(oidPrefix + node->GetNumber().Str()));
    node->SetNamePath(TString(namePrefix + node->GetName().Str()));
  }
  RebuildOidIndex();
}

void TMibTree::RebuildOidIndex() {
  m_byOid.clear();
  m_byOid.reserve(m_nodes.size());
  for (const TRefPtr<TMibNode>& node : m_nodes) m_byOid.try_emplace(node->GetOid().Str(), node.Get());
}

bool TMibTree::MibTreeMerge(const TMibTree& imported, TString* error, std::uint32_t* added) {
  if (imported.m_nodes.empty()) {
    *error = "Imported tree is empty";
    return false;
  }
  const TMibNode* root = imported.FindRoot();
  if (root == nullptr) {
    *error = "Imported tree invalid, no root node found";
    return false;
  }
  if (root->GetName() != "iso") {
    const bool parentFound =
        std::any_of(m_nodes.begin(), m_nodes.end(), [root](const TRefPtr<TMibNode>& node) {
          return node->GetName() == root->GetParentName();
        });
    if (!parentFound) {
      *error = "Cannot merge imported tree, incoming root node parent not found";
      return false;
    }
  }

  // Nodes shared with the imported tree may have been given new OIDs when it was linked.
  RebuildOidIndex();
  *added = 0;
  for (const TRefPtr<TMibNode>& node : imported.m_nodes) {
    if (FindByOid(*node) == nullptr) {
      Add(node.Get());
      ++*added;
    }
  }
  Link();

  for (std::size_t i = 0; i < m_nodes.size(); ++i) {
    m_nodes[i]->SetNodeNumber(static_cast<std::uint32_t>(i));
    m_nodes[i]->ClearChildNumbers();
  }
  for (std::size_t i = 0; i < m_nodes.size(); ++i) {
    TMibNode* node = m_nodes[i].Get();
    TMibNode* parent = node->GetParent();
    if (parent != nullptr) {
      const bool inTree = parent->GetNodeNumber() < m_nodes.size() &&
                          m_nodes[parent->GetNodeNumber()].Get() == parent;
      // A parent that did not enter this tree (one with its OID was here first): the node
      // hangs below that one.
      if (!inTree) parent = FindByOid(*parent);
    }
    if (parent == nullptr || parent == node) {
      node->SetParentNumber(TMibNode::kNoParent);
      continue;
    }
    node->SetParentNumber(parent->GetNodeNumber());
    parent->AddChildNumber(static_cast<std::uint32_t>(i));
  }
  *error = TString();
  return true;
}

void TMibTree::MibTreeSave(const TString& path, const TFileKey& key) const {
  TFile file(key);
  file.Open(path, "wb");
  const auto count = static_cast<std::uint32_t>(m_nodes.size());
  file.WriteLong(&count);
  for (const TRefPtr<TMibNode>& node : m_nodes) {
    const std::uint32_t number = node->GetNodeNumber();
    file.WriteLong(&number);
    file.WriteString(node->GetName());
    file.WriteString(node->GetOid());
    file.WriteString(node->GetNamePath());
    file.WriteString(node->GetSyntax());
    file.WriteString(node->GetAccess());
    file.WriteString(node->GetStatus());
    file.WriteString(node->GetDescription());
    file.WriteString(node->GetParentName());
    const std::uint32_t parentNumber = node->GetParentNumber();
    file.WriteLong(&parentNumber);
    const auto childCount = static_cast<std::uint32_t>(node->GetChildNumbers().size());
    file.WriteLong(&childCount);
    for (std::uint32_t child : node->GetChildNumbers()) file.WriteLong(&child);
  }
  file.Close();
}

}  // namespace ov
