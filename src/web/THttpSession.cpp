#include "web/THttpSession.h"

namespace ov {

THttpSession::THttpSession(const TString& operatorName, const TString& sessionId, int64_t now)
    : m_operatorName(operatorName), m_sessionId(sessionId), m_lastAccess(now) {}

void THttpSession::AddHistory(const TString& url, const TString& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_history.begin(); it != m_history.end(); ++it) {
    if (it->first == url && it->second == name) {
      m_history.erase(it);
      break;
    }
  }
  m_history.emplace_back(url, name);
  if (static_cast<int>(m_history.size()) > kMaxHistory) m_history.erase(m_history.begin());
}

THttpSession::THistory THttpSession::GetHistory() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_history;
}

TRefPtr<TNodeStateList> THttpSession::GetNodeStateSet(int kind) {
  if (kind < 1 || kind > kNodeStateSets) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  TRefPtr<TNodeStateList>& set = m_nodeStates[kind - 1];
  if (!set) set = MakeRef<TNodeStateList>();
  return set;
}

}  // namespace ov
