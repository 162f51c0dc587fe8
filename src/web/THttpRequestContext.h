// THttpRequestContext: what the routers found out about one request - its session (with a
// reference), the operator's name, the rights and the operator's user area. Filled once per
// request, by the router after its session check or by the first server operation that asks
// (a page called directly by a test); every later read costs no session look-up. Rides on the
// request and is used by its one connection thread; not thread-safe.
#pragma once

#include <cstdint>
#include <utility>

#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "web/THttpSession.h"

namespace ov {

class THttpRequestContext {
 public:
  bool IsFilled() const { return m_filled; }
  // `session` may be null (no valid session). `rights` is what the pages test: the session's
  // mask, or 0 where nobody can be logged in.
  void Fill(TRefPtr<THttpSession> session, uint32_t rights) {
    m_filled = true;
    m_operatorName = session ? session->GetUserName() : TString();
    m_session = std::move(session);
    m_rights = m_session ? rights : 0;
  }
  void Reset() { *this = THttpRequestContext(); }

  const TRefPtr<THttpSession>& GetSession() const { return m_session; }
  // Empty without a session.
  const TString& GetOperatorName() const { return m_operatorName; }
  uint32_t GetRights() const { return m_rights; }
  // The folder of the web store's user area the request may read: the operator's own (none
  // without a session).
  const TString& GetUserArea() const { return m_operatorName; }

 private:
  bool m_filled = false;
  TRefPtr<THttpSession> m_session;
  TString m_operatorName;
  uint32_t m_rights = 0;
};

}  // namespace ov
