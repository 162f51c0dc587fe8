// TPropertyPageList: an agent's settings form as data: its pages in the order added, each
// with groups of field descriptors. The agent fills it, the agent page draws it. A plain
// value: adding copies the page with all its groups and descriptors. One thread at a time.
#pragma once

#include "core/TPropertyPage.h"
#include "foundation/TPtrArray.h"

namespace ov {

class TPropertyPageList {
 public:
  // Appends a copy; the returned element stays valid until the next page is added.
  TPropertyPage& AddPage(const TPropertyPage& page) {
    m_pages.Add(page);
    return m_pages.GetAt(m_pages.GetCount() - 1);
  }
  int GetPageCount() const { return m_pages.GetCount(); }
  const TPropertyPage& GetPage(int index) const { return m_pages.GetAt(index); }

 private:
  TPtrArray<TPropertyPage> m_pages;
};

}  // namespace ov
