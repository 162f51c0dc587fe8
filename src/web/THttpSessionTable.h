// THttpSessionTable: the web sessions of the logged-in operators, found by their id in
// constant time (the rare look-ups by operator scan). Owned by the router; every operation
// takes the table's own lock, so connection threads and the manager's threads (report runs
// leaving a page, operator settings stored) may call it at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "web/THttpSession.h"

namespace ov {

class THttpRequest;

class THttpSessionTable {
 public:
  using TLog = std::function<void(const TString& text)>;

  // REQUIRES: `clock` outlives the table. `log` receives the table's one message (a session
  // ended by its idle time-out); may be empty.
  explicit THttpSessionTable(const platform::Clock& clock, TLog log = TLog());
  THttpSessionTable(const THttpSessionTable&) = delete;
  THttpSessionTable& operator=(const THttpSessionTable&) = delete;

  // The id the request presents in its cookie "sessionid"; empty without one, and for a
  // request that the browser says comes from another site (Sec-Fetch-Site "cross-site" or
  // "same-site"), so another page can never act with an operator's session.
  static TString GetRequestSessionId(const THttpRequest& request);
  // 24 characters drawn uniformly from A-Z, a-z, 0-9 with the system's random generator.
  static TString MakeSessionId();
  // The text without the blanks around it, as cookie items and the login form's fields are
  // read.
  static std::string_view TrimBlanks(std::string_view text);

  // The session with that id, with a reference; a session idle for too long is ended here
  // ("Operator %s session timeout") and null returned. `touch` refreshes its last access.
  TRefPtr<THttpSession> LookUp(const TString& sessionId, bool touch);
  // Adds a new session and ends the operator's earlier ones in the same step, so two logins
  // at once still leave one session.
  void Add(const TRefPtr<THttpSession>& session);
  // Ends the session with that id and returns it (null when there is none).
  TRefPtr<THttpSession> RemoveById(const TString& sessionId);
  void Remove(THttpSession* session);
  // The operator's session, with a reference, or null.
  TRefPtr<THttpSession> FindByUser(const TString& operatorName);
  // True when the operator's session is still valid on the table's clock (idle no longer
  // than THttpSession::kIdleMinutes); the session is left in place either way.
  bool HasLiveSession(const TString& operatorName);
  // After an operator's settings were stored: `copyMask` bit 0 copies the rights, bit 1 the
  // show-tips flag; the other flags and the threshold are always copied.
  void UpdateOperator(const TString& operatorName, uint32_t rights, bool showTips,
                      bool simpleInterface, bool showSetupGuide, uint32_t compressionKb,
                      uint32_t copyMask);
  // Leaves a page for the operator's session (replacing one waiting); nothing without one.
  void AddUserPage(const TString& message, const TString& url, const TString& operatorName,
                   const TString* furtherText);
  // Ends every session (the server stops).
  void Clear();
  int GetCount();
  // How many look-ups by id were made: one per request is the routers' budget.
  uint64_t GetLookUpCount() const { return m_lookUps.load(); }
  // Seconds since 1970 on the table's clock.
  int64_t NowSeconds() const;

 private:
  // REQUIRES: m_mutex held.
  TRefPtr<THttpSession> FindByUserLocked(const TString& operatorName) const;

  const platform::Clock& m_clock;
  const TLog m_log;
  std::mutex m_mutex;
  std::unordered_map<std::string, TRefPtr<THttpSession>> m_byId;  // guarded by m_mutex
  std::atomic<uint64_t> m_lookUps{0};
};

}  // namespace ov
