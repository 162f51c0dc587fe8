#include "web/THttpSessionTable.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/AsciiCase.h"
#include "web/THttpRequest.h"

namespace ov {
namespace {

constexpr const char* kIdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kIdAlphabetSize = 62;
constexpr int kIdLength = 24;

// Fills the buffer from the system's generator; loops over short reads and interruptions.
void FillRandom(unsigned char* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::getrandom(bytes + done, count - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // The generator is always there on the kernels we run on; a session id must never be
      // guessable, so there is no weaker fallback.
      std::abort();
    }
  }
}

}  // namespace

THttpSessionTable::THttpSessionTable(const platform::Clock& clock, TLog log)
    : m_clock(clock), m_log(std::move(log)) {}

std::string_view THttpSessionTable::TrimBlanks(std::string_view text) {
  const char* const kSpace = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

TString THttpSessionTable::MakeSessionId() {
  // Rejection sampling: only bytes below 248 (4 x 62) are used, so every character is
  // equally likely.
  std::string id;
  unsigned char bytes[64];
  while (id.size() < static_cast<size_t>(kIdLength)) {
    FillRandom(bytes, sizeof(bytes));
    for (unsigned char b : bytes) {
      if (b >= 4 * kIdAlphabetSize) continue;
      id += kIdAlphabet[b % kIdAlphabetSize];
      if (id.size() == static_cast<size_t>(kIdLength)) break;
    }
  }
  return TString(std::move(id));
}

TString THttpSessionTable::GetRequestSessionId(const THttpRequest& request) {
  // The browser marks requests that another site (or another port of this host) caused;
  // those never act with the operator's session.
  if (const TNameValue* site = request.FindHeader("Sec-Fetch-Site")) {
    const std::string_view value = TrimBlanks(site->GetValue().Str());
    if (EqualsIgnoreCase(value, "cross-site") || EqualsIgnoreCase(value, "same-site")) {
      return TString();
    }
  }
  // Every "sessionid" in every Cookie header: a second one may have been planted (cookies
  // ignore ports, so another service of this host can set one), and it is not known which of
  // them the operator's is, so neither counts.
  TString found;
  int count = 0;
  for (int i = 0; i < request.m_headers.GetCount(); ++i) {
    const TNameValue& header = request.m_headers.GetAt(i);
    if (!EqualsIgnoreCase(header.GetName().Str(), "Cookie")) continue;
    std::string_view rest = header.GetValue().Str();
    while (!rest.empty()) {
      const size_t semicolon = rest.find(';');
      const std::string_view item = TrimBlanks(rest.substr(0, semicolon));
      rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
      const size_t equals = item.find('=');
      if (equals == std::string_view::npos) continue;
      if (TrimBlanks(item.substr(0, equals)) == "sessionid") {
        found = TString(TrimBlanks(item.substr(equals + 1)));
        ++count;
      }
    }
  }
  return count == 1 ? found : TString();
}

int64_t THttpSessionTable::NowSeconds() const { return m_clock.SystemSeconds(); }

TRefPtr<THttpSession> THttpSessionTable::LookUp(const TString& sessionId, bool touch) {
  if (sessionId.IsEmpty()) return nullptr;
  m_lookUps.fetch_add(1, std::memory_order_relaxed);
  TRefPtr<THttpSession> found;
  TString expiredName;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byId.find(sessionId.Str());
    if (it == m_byId.end()) return nullptr;
    const int64_t now = NowSeconds();
    if (it->second->IsExpired(now)) {
      expiredName = it->second->GetUserName();
      m_byId.erase(it);
    } else {
      if (touch) it->second->Touch(now);
      found = it->second;
    }
  }
  // Logged outside the table's lock: the log may wait for its own semaphore.
  if (!found && m_log) m_log(TString::Formatted("Operator %s session timeout", expiredName.CStr()));
  return found;
}

void THttpSessionTable::Add(const TRefPtr<THttpSession>& session) {
  std::vector<TRefPtr<THttpSession>> ended;  // released outside the lock
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_byId.begin(); it != m_byId.end();) {
    if (it->second->GetUserName() == session->GetUserName()) {
      ended.push_back(std::move(it->second));
      it = m_byId.erase(it);
    } else {
      ++it;
    }
  }
  m_byId[session->GetSessionId().Str()] = session;
}

TRefPtr<THttpSession> THttpSessionTable::RemoveById(const TString& sessionId) {
  if (sessionId.IsEmpty()) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_byId.find(sessionId.Str());
  if (it == m_byId.end()) return nullptr;
  TRefPtr<THttpSession> ended = std::move(it->second);
  m_byId.erase(it);
  return ended;
}

void THttpSessionTable::Remove(THttpSession* session) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_byId.find(session->GetSessionId().Str());
  if (it != m_byId.end() && it->second.Get() == session) m_byId.erase(it);
}

TRefPtr<THttpSession> THttpSessionTable::FindByUserLocked(const TString& operatorName) const {
  for (const auto& [id, session] : m_byId) {
    if (session->GetUserName() == operatorName) return session;
  }
  return nullptr;
}

TRefPtr<THttpSession> THttpSessionTable::FindByUser(const TString& operatorName) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return FindByUserLocked(operatorName);
}

bool THttpSessionTable::HasLiveSession(const TString& operatorName) {
  const TRefPtr<THttpSession> session = FindByUser(operatorName);
  return session && !session->IsExpired(NowSeconds());
}

void THttpSessionTable::UpdateOperator(const TString& operatorName, uint32_t rights, bool showTips,
                                       bool simpleInterface, bool showSetupGuide,
                                       uint32_t compressionKb, uint32_t copyMask) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const TRefPtr<THttpSession> session = FindByUserLocked(operatorName);
  if (!session) return;
  if ((copyMask & 1) != 0) session->SetRights(rights);
  if ((copyMask & 2) != 0) session->SetShowTips(showTips);
  session->SetSimpleInterface(simpleInterface);
  session->SetShowSetupGuide(showSetupGuide);
  session->SetCompressionThreshold(compressionKb * 1024);
}

void THttpSessionTable::AddUserPage(const TString& message, const TString& url,
                                    const TString& operatorName, const TString* furtherText) {
  const TRefPtr<THttpSession> session = FindByUser(operatorName);
  if (!session) return;
  TWebSessionPage page;
  page.m_message = message;
  if (!url.IsEmpty()) page.m_nextUrl = url;
  if (furtherText != nullptr) page.m_title = *furtherText;
  page.m_created = NowSeconds();
  session->GetPageList().AddPage(page);
}

void THttpSessionTable::Clear() {
  std::unordered_map<std::string, TRefPtr<THttpSession>> ended;
  std::lock_guard<std::mutex> lock(m_mutex);
  ended.swap(m_byId);
}

int THttpSessionTable::GetCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_byId.size());
}

}  // namespace ov
