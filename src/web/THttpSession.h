// THttpSession: the web session of a logged-in operator - who it is, the rights and display
// settings every page reads, the history bar, a page waiting to be shown and the node states
// of three tree views. Found through the cookie "sessionid". Reference-counted: the router's
// session table holds one reference and every look-up hands out another (the request's context
// keeps it), so a page may go on using a session that was ended meanwhile. The identity is
// fixed at construction; the other fields are changed under the session table's lock and read
// through atomics or the session's own mutex, so concurrent pages of one operator are safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "web/TNodeStateList.h"
#include "web/TWebSessionPageList.h"

namespace ov {

class THttpSession : public TRefCounted {
 public:
  // Idle sessions end when more than this has passed since the last access.
  static constexpr int64_t kIdleMinutes = 20;
  static constexpr int kMaxHistory = 4;
  static constexpr int kNodeStateSets = 3;

  using THistory = std::vector<std::pair<TString, TString>>;  // (URL, name), oldest first

  // Last access = `now` (seconds since 1970); rights, flags and threshold 0.
  THttpSession(const TString& operatorName, const TString& sessionId, int64_t now);

  const TString& GetUserName() const { return m_operatorName; }
  const TString& GetSessionId() const { return m_sessionId; }

  // Removes an entry equal to (url, name), appends it, and drops the oldest beyond four.
  void AddHistory(const TString& url, const TString& name);
  THistory GetHistory() const;

  void Touch(int64_t now) { m_lastAccess.store(now); }
  int64_t GetLastAccess() const { return m_lastAccess.load(); }
  // True when more than kIdleMinutes have passed since the last access (counted in seconds:
  // whole minutes would let a session live almost a minute longer).
  bool IsExpired(int64_t now) const { return now - m_lastAccess.load() > kIdleMinutes * 60; }

  // Set 1 (agent-kind tree), 2 (network list) or 3 (networks by agent kind), made on first
  // use; null for other kinds.
  TRefPtr<TNodeStateList> GetNodeStateSet(int kind);
  TWebSessionPageList& GetPageList() { return m_pages; }

  uint32_t GetRights() const { return m_rights.load(); }
  void SetRights(uint32_t rights) { m_rights.store(rights); }
  bool GetShowTips() const { return m_showTips.load(); }
  void SetShowTips(bool on) { m_showTips.store(on); }
  bool GetShowSetupGuide() const { return m_showSetupGuide.load(); }
  void SetShowSetupGuide(bool on) { m_showSetupGuide.store(on); }
  // The setup guide the operator follows and its current step; -1 until a guide is chosen.
  // The guide's page moves the step on while pages render, on any connection thread.
  int32_t GetGuideIndex() const { return m_guideIndex.load(); }
  void SetGuideIndex(int32_t index) { m_guideIndex.store(index); }
  int32_t GetGuideStep() const { return m_guideStep.load(); }
  void SetGuideStep(int32_t step) { m_guideStep.store(step); }
  bool GetSimpleInterface() const { return m_simpleInterface.load(); }
  void SetSimpleInterface(bool on) { m_simpleInterface.store(on); }
  // Bytes; 0 never compresses.
  uint32_t GetCompressionThreshold() const { return m_threshold.load(); }
  void SetCompressionThreshold(uint32_t bytes) { m_threshold.store(bytes); }

 private:
  TWebSessionPageList m_pages;
  mutable std::mutex m_mutex;  // guards the history and the node-state sets
  TRefPtr<TNodeStateList> m_nodeStates[kNodeStateSets];
  THistory m_history;
  const TString m_operatorName;
  const TString m_sessionId;
  std::atomic<int64_t> m_lastAccess;
  std::atomic<uint32_t> m_rights{0};
  std::atomic<bool> m_showTips{false};
  std::atomic<bool> m_showSetupGuide{false};
  std::atomic<bool> m_simpleInterface{false};
  std::atomic<int32_t> m_guideIndex{-1};
  std::atomic<int32_t> m_guideStep{-1};
  std::atomic<uint32_t> m_threshold{0};
};

}  // namespace ov
