// TMibNode: one named SNMP object of a MIB tree, with its numeric OID, its clauses and its
// place among its parent and children. Reference-counted: a parser's tree and the core's tree
// hold the same node objects. A node refers up to its parent only (its children are known by
// their node numbers), so nodes never hold each other in a circle and go with the last tree
// or child that holds them. Not thread-safe: the lock of the tree being built or merged
// guards it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TMibNode : public TRefCounted {
 public:
  // The parent number of a node whose parent is not in its tree.
  static constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

  TMibNode() = default;
  TMibNode(const TString& name, const TString& parentName, const TString& number)
      : m_name(name), m_parentName(parentName), m_number(number) {}

  // The position in the tree of the last merge.
  std::uint32_t GetNodeNumber() const { return m_nodeNumber; }
  void SetNodeNumber(std::uint32_t number) { m_nodeNumber = number; }
  // REQUIRES: not changed once the node is in a tree (trees index their nodes by name).
  const TString& GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  // Dotted decimal path from the root, set when the node is linked.
  const TString& GetOid() const { return m_oid; }
  void SetOid(const TString& oid) { m_oid = oid; }
  // Dotted names from the root, set when the node is linked.
  const TString& GetNamePath() const { return m_namePath; }
  void SetNamePath(const TString& path) { m_namePath = path; }
  const TString& GetSyntax() const { return m_syntax; }
  void SetSyntax(const TString& syntax) { m_syntax = syntax; }
  const TString& GetAccess() const { return m_access; }
  void SetAccess(const TString& access) { m_access = access; }
  const TString& GetStatus() const { return m_status; }
  void SetStatus(const TString& status) { m_status = status; }
  // The description's words, each followed by one blank.
  const TString& GetDescription() const { return m_description; }
  void AppendDescription(const TString& word) {
    m_description += word;
    m_description += ' ';
  }
  // The first name inside the value braces.
  const TString& GetParentName() const { return m_parentName; }
  void SetParentName(const TString& name) { m_parentName = name; }
  // The sub-identifier: the second token inside the value braces.
  const TString& GetNumber() const { return m_number; }
  void SetNumber(const TString& number) { m_number = number; }
  // The INDEX clause's items written together.
  const TString& GetIndex() const { return m_index; }
  void AppendIndex(const TString& item) { m_index += item; }

  // Set at a merge: the parent's node number and the children's.
  std::uint32_t GetParentNumber() const { return m_parentNumber; }
  void SetParentNumber(std::uint32_t number) { m_parentNumber = number; }
  const std::vector<std::uint32_t>& GetChildNumbers() const { return m_childNumbers; }
  void ClearChildNumbers() { m_childNumbers.clear(); }
  void AddChildNumber(std::uint32_t number) { m_childNumbers.push_back(number); }

  // Null for a node that is not linked (a root, or a node whose walk failed).
  TMibNode* GetParent() const { return m_parent.Get(); }
  void SetParent(TMibNode* parent) { m_parent = parent; }

 private:
  std::uint32_t m_nodeNumber = 0;
  TString m_name;
  TString m_oid;
  TString m_namePath;
  TString m_syntax;
  TString m_access;
  TString m_status;
  TString m_description;
  TString m_parentName;
  TString m_number;
  TString m_index;
  std::uint32_t m_parentNumber = kNoParent;
  std::vector<std::uint32_t> m_childNumbers;
  TRefPtr<TMibNode> m_parent;
};

}  // namespace ov
