// TWebSessionPageList: the page a session keeps waiting for its operator (a notice from a
// report run, for example). The routers show it in place of the operator's next page. Holds
// at most one page: a new one replaces the one waiting. Thread-safe (the connection threads
// of one operator and the report thread use it at once).
#pragma once

#include <cstdint>
#include <deque>

#include "foundation/TReadWriteLock.h"
#include "foundation/TString.h"

namespace ov {

struct TWebSessionPage {
  TString m_message;
  TString m_nextUrl = "index.xsi";  // where the operator goes on to
  TString m_title;
  int64_t m_created = 0;            // seconds since 1970
};

class TWebSessionPageList {
 public:
  static constexpr uint32_t kLockTimeoutMs = 9000;

  // Replaces the waiting page, if any, with a copy of `page`. False when the lock is not had
  // within kLockTimeoutMs.
  bool AddPage(const TWebSessionPage& page);
  // The number of waiting pages; 0 when the lock is not had in time.
  int GetCount();
  // Takes the first waiting page off the list; an empty page offering "index.xsi" when there
  // is none or the lock is not had in time.
  TWebSessionPage PopPage();

 private:
  TReadWriteLock m_lock;
  std::deque<TWebSessionPage> m_pages;  // guarded by m_lock
};

}  // namespace ov
