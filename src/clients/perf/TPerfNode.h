// TPerfNode: one node of the counter tree the enumeration pages show: objects at the root,
// their instances below them, and the counters of each instance below those. A name and the
// children; built by one query on one thread and read-only afterwards. Reference counted.
#pragma once

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TPerfNode : public TRefCounted {
 public:
  TPerfNode() = default;
  explicit TPerfNode(const TString& name) : m_name(name) {}

  const TString& GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  void AddChild(const TRefPtr<TPerfNode>& child) { m_children.Add(child); }
  int GetChildCount() const { return m_children.GetCount(); }
  TPerfNode* GetChild(int index) const { return m_children.GetAt(index).Get(); }
  const TPtrArray<TRefPtr<TPerfNode>>& GetChildren() const { return m_children; }

 private:
  TString m_name;
  TPtrArray<TRefPtr<TPerfNode>> m_children;
};

}  // namespace ov
