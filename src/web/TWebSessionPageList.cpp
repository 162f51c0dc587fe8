#include "web/TWebSessionPageList.h"

#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

bool TWebSessionPageList::AddPage(const TWebSessionPage& page) {
  TWriteGuard guard(m_lock);
  if (!guard.Lock(kLockTimeoutMs)) return false;
  m_pages.clear();
  m_pages.push_back(page);
  return true;
}

int TWebSessionPageList::GetCount() {
  TReadGuard guard(m_lock);
  if (!guard.Lock(kLockTimeoutMs)) return 0;
  return static_cast<int>(m_pages.size());
}

TWebSessionPage TWebSessionPageList::PopPage() {
  TWriteGuard guard(m_lock);
  if (!guard.Lock(kLockTimeoutMs) || m_pages.empty()) return TWebSessionPage();
  TWebSessionPage page = std::move(m_pages.front());
  m_pages.pop_front();
  return page;
}

}  // namespace ov
