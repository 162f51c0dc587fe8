// TPropertyPage: one page of an agent's settings form: a title, a flag the agent page reads,
// and its groups of fields. A plain value: adding copies the group.
#pragma once

#include <cstdint>

#include "core/TPropertyGroup.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TPropertyPage {
 public:
  // Appends a copy; the returned element stays valid until the next group is added.
  TPropertyGroup& AddGroup(const TPropertyGroup& group) {
    m_groups.Add(group);
    return m_groups.GetAt(m_groups.GetCount() - 1);
  }
  int GetGroupCount() const { return m_groups.GetCount(); }
  const TPropertyGroup& GetGroup(int index) const { return m_groups.GetAt(index); }

  const TString& GetTitle() const { return m_title; }
  void SetTitle(const TString& text) { m_title = text; }
  uint8_t GetFlag() const { return m_flag; }
  void SetFlag(uint8_t flag) { m_flag = flag; }

 private:
  TPtrArray<TPropertyGroup> m_groups;
  TString m_title;
  uint8_t m_flag = 0;
};

}  // namespace ov
