// The web server's sessions: look-ups, login, logout and quick login.
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/AsciiCase.h"
#include "web/THttpConnection.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TOperatorLoginCheck.h"
#include "foundation/TTemplateParams.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {
namespace {

constexpr const char* kLoginPage = "login.htm";
constexpr const char* kIdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kIdAlphabetSize = 62;
constexpr int kIdLength = 24;
// How much of a refused name reaches the log: enough to recognise it, never a flood.
constexpr size_t kLoggedNameLength = 64;
// The back-off is slept in slices so that a stopping server is not held up.
constexpr std::chrono::milliseconds kBackOffSlice{200};

// A name typed into the login form as it may be logged: at most kLoggedNameLength bytes (not
// cutting a UTF-8 sequence), control characters shown as '?', so one line stays one line.
std::string LoggableName(std::string_view name) {
  if (name.size() > kLoggedNameLength) {
    size_t cut = kLoggedNameLength;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string text(name);
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  const char* const kSpace = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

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

TString THttpServer::MakeSessionId() {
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

TString THttpServer::GetRequestSessionId(const THttpRequest& request) {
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

int64_t THttpServer::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(
             m_clock.SystemNow().time_since_epoch())
      .count();
}

void THttpServer::Log(const TString& text, int32_t operatorGroupId) {
  if (m_host != nullptr) m_host->LogSystemMessage(text, operatorGroupId);
}

TRefPtr<THttpSession> THttpServer::LookUpSession(const TString& sessionId, bool touch) {
  if (sessionId.IsEmpty()) return nullptr;
  TRefPtr<THttpSession> found;
  TString expiredName;
  {
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const auto& s) {
      return s->GetSessionId() == sessionId;
    });
    if (it == m_sessions.end()) return nullptr;
    const int64_t now = NowSeconds();
    if ((*it)->IsExpired(now)) {
      expiredName = (*it)->GetUserName();
      m_sessions.erase(it);
    } else {
      if (touch) (*it)->Touch(now);
      found = *it;
    }
  }
  // Logged outside the list lock: the log may wait for its own semaphore.
  if (!found) Log(TString::Formatted("Operator %s session timeout", expiredName.CStr()));
  return found;
}

TRefPtr<THttpSession> THttpServer::FindSession(const THttpRequest& request) {
  return LookUpSession(GetRequestSessionId(request), true);
}

TRefPtr<THttpSession> THttpServer::FindSessionByUser(const TString& operatorName) {
  std::lock_guard<std::mutex> lock(m_sessionMutex);
  for (const auto& session : m_sessions) {
    if (session->GetUserName() == operatorName) return session;
  }
  return nullptr;
}

bool THttpServer::HasLiveSession(const TString& operatorName) {
  const TRefPtr<THttpSession> session = FindSessionByUser(operatorName);
  return session && !session->IsExpired(NowSeconds());
}

void THttpServer::RemoveSession(THttpSession* session) {
  std::lock_guard<std::mutex> lock(m_sessionMutex);
  m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                  [&](const auto& s) { return s.Get() == session; }),
                   m_sessions.end());
}

void THttpServer::ClearSessions() {
  std::vector<TRefPtr<THttpSession>> ended;
  std::lock_guard<std::mutex> lock(m_sessionMutex);
  ended.swap(m_sessions);
}

int THttpServer::GetSessionCount() {
  std::lock_guard<std::mutex> lock(m_sessionMutex);
  return static_cast<int>(m_sessions.size());
}

uint32_t THttpServer::GetSessionAccess(const THttpRequest& request) {
  if (m_loginCheck == nullptr) return 0;
  const TRefPtr<THttpSession> session = LookUpSession(GetRequestSessionId(request), false);
  return session ? session->GetRights() : 0;
}

bool THttpServer::HasAccess(const THttpRequest& request, uint32_t bits) {
  return (GetSessionAccess(request) & bits) != 0;
}

bool THttpServer::GetSessionUser(const THttpRequest& request, TString& operatorName) {
  const TRefPtr<THttpSession> session = LookUpSession(GetRequestSessionId(request), false);
  if (!session) return false;
  operatorName = session->GetUserName();
  return true;
}

TRefPtr<TNodeStateList> THttpServer::GetSessionNodeStates(const THttpRequest& request, int kind) {
  if (kind < 1 || kind > THttpSession::kNodeStateSets) return nullptr;
  const TRefPtr<THttpSession> session = LookUpSession(GetRequestSessionId(request), false);
  return session ? session->GetNodeStateSet(kind) : nullptr;
}

uint32_t THttpServer::GetOperatorAccess(const TString& operatorName) {
  if (m_loginCheck == nullptr) return 0;
  TString error;
  return m_loginCheck->GetOperatorRights(operatorName, error, false);
}

void THttpServer::UpdateOperatorSessions(const TString& operatorName, uint32_t rights,
                                         bool showTips, bool simpleInterface,
                                         bool showSetupGuide, uint32_t compressionKb,
                                         uint32_t copyMask) {
  std::lock_guard<std::mutex> lock(m_sessionMutex);
  for (const auto& session : m_sessions) {
    if (session->GetUserName() != operatorName) continue;
    if ((copyMask & 1) != 0) session->SetRights(rights);
    if ((copyMask & 2) != 0) session->SetShowTips(showTips);
    session->SetSimpleInterface(simpleInterface);
    session->SetShowSetupGuide(showSetupGuide);
    session->SetCompressionThreshold(compressionKb * 1024);
    return;
  }
}

void THttpServer::AddUserPage(const TString& message, const TString& url,
                              const TString& operatorName, const TString* furtherText) {
  const TRefPtr<THttpSession> session = FindSessionByUser(operatorName);
  if (!session) return;
  TWebSessionPage page;
  page.m_message = message;
  if (!url.IsEmpty()) page.m_nextUrl = url;
  if (furtherText != nullptr) page.m_title = *furtherText;
  page.m_created = NowSeconds();
  session->GetPageList().AddPage(page);
}

void THttpServer::RedirectToLogin(THttpConnection& connection) {
  const std::string location = kLoginPage;
  SendPage(connection, "", nullptr, &location, 0);
}

void THttpServer::RenderLoginPage(THttpConnection& connection, THttpRequest& request,
                                  const TString* refusedName) {
  TTemplateParams variables;
  variables.AddValue("login_notice", m_host != nullptr ? m_host->GetLoginText().Str() : "");
  if (refusedName != nullptr) {
    variables.AddValue("$WRONG_USER_PASS", 1);
    // The form keeps the name as typed, so only the password is typed again.
    variables.AddValue("username", refusedName->Str());
  }
  RenderPage(connection, request, variables, kLoginPage, nullptr, nullptr);
}

void THttpServer::Login(THttpConnection& connection, THttpRequest& request) {
  const TNameValue* namePair = request.FindParam("txtUsername", 0);
  const TNameValue* passwordPair = request.FindParam("txtPassword", 0);
  if (namePair == nullptr || passwordPair == nullptr) return RedirectToLogin(connection);
  const TString name(TrimBlanks(namePair->GetValue().Str()));
  const TString password(TrimBlanks(passwordPair->GetValue().Str()));
  const std::string& address = connection.GetClientAddress();

  // Guessing is slowed per address: after a few failures each attempt waits before it is
  // checked. The wait holds only this client's own connection.
  for (auto left = m_loginThrottle.GetDelay(address); left.count() > 0; left -= kBackOffSlice) {
    if (m_stop.IsSet()) return SendStatus(connection, "HTTP/1.1 503 Service Unavailable", true);
    m_clock.Sleep(std::min(left, kBackOffSlice));
  }

  TOperatorLoginCheck::TLoginInfo info;
  TString error;
  bool accepted = false;
  if (m_loginCheck != nullptr) {
    // A password check is costly on purpose; only so many run at once.
    TLoginThrottle::TCheckPlace place(m_loginThrottle);
    accepted = m_loginCheck->Login(name, password, info, error);
  }
  if (!accepted) {
    const TLoginThrottle::TFailureLog log = m_loginThrottle.RecordFailure(address);
    if (log.folded > 0) {
      Log(TString::Formatted("Failed login, %d more attempts from IP %s within a minute",
                             log.folded, address.c_str()),
          THttpServerHost::kAllGroups);
    }
    if (log.logThis) {
      Log(TString::Formatted("Failed login, operator %s tried to login from IP %s",
                             LoggableName(name.Str()).c_str(), address.c_str()),
          THttpServerHost::kAllGroups);
    }
    return RenderLoginPage(connection, request, &name);
  }
  if (const int folded = m_loginThrottle.RecordSuccess(address); folded > 0) {
    Log(TString::Formatted("Failed login, %d more attempts from IP %s within a minute", folded,
                           address.c_str()),
        THttpServerHost::kAllGroups);
  }

  auto session = MakeRef<THttpSession>(name, MakeSessionId(), NowSeconds());
  session->SetRights(info.m_rights);
  session->SetShowTips(info.m_showTips);
  session->SetSimpleInterface(info.m_simpleInterface);
  session->SetShowSetupGuide(info.m_showSetupGuide);
  session->SetCompressionThreshold(info.m_compressionKb * 1024);
  {
    // The operator's earlier sessions end in the same step, so two logins at once still leave
    // one session.
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                    [&](const auto& s) { return s->GetUserName() == name; }),
                     m_sessions.end());
    m_sessions.push_back(session);
  }

  TNameValueList cookies;
  cookies.AddPair("sessionid", session->GetSessionId());
  cookies.AddPair("Path", "/");
  cookies.AddPair("HttpOnly", "");
  cookies.AddPair("SameSite", "Strict");
  // Logged before the answer, so the line is there once the browser has its cookie.
  Log(TString::Formatted("Operator %s login from IP %s", session->GetUserName().CStr(),
                         address.c_str()));
  const std::string location = kHomePage;
  SendPage(connection, "", &cookies, &location, session->GetCompressionThreshold());
}

void THttpServer::Logout(THttpConnection& connection, THttpRequest& request) {
  const TString id = GetRequestSessionId(request);
  TRefPtr<THttpSession> ended;
  if (!id.IsEmpty()) {
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                           [&](const auto& s) { return s->GetSessionId() == id; });
    if (it != m_sessions.end()) {
      ended = *it;
      m_sessions.erase(it);
    }
  }
  if (ended) {
    Log(TString::Formatted("Operator %s logout from IP %s", ended->GetUserName().CStr(),
                           connection.GetClientAddress().c_str()));
  }
  // The browser drops its cookie too. The name carries the "=": an item without a value is
  // written as its name alone.
  TNameValueList cookies;
  cookies.AddPair("sessionid=", "");
  cookies.AddPair("Path", "/");
  cookies.AddPair("Max-Age", "0");
  cookies.AddPair("HttpOnly", "");
  cookies.AddPair("SameSite", "Strict");
  const std::string location = kLoginPage;
  SendPage(connection, "", &cookies, &location, 0);
}

void THttpServer::AutoLogin(THttpConnection& connection, THttpRequest& request) {
  static const char* const kPages[][2] = {
      {"agent", "list"}, {"agent", "typelist"}, {"network", "list"}, {"object", "noc"}};
  auto refuse = [&] { SendStatus(connection, "HTTP/1.1 403 Forbidden", true); };
  if (m_loginCheck == nullptr) return refuse();
  const TNameValue* user = request.FindParam("user", 0);
  const TNameValue* key = request.FindParam("key", 0);
  const TString name = user != nullptr ? user->GetValue() : TString();
  // Every refusal goes the same way: the key is checked first (against a decoy where the
  // operator or its key is missing), so the answer time does not tell who has a key.
  const bool keyMatches =
      m_loginCheck->CheckQuickLoginKey(name, key != nullptr ? key->GetValue() : TString());
  const bool allowed = m_loginCheck->OperatorExists(name) &&
                       (GetOperatorAccess(name) & kRightQuickLogin) != 0;
  if (user == nullptr || key == nullptr || !keyMatches || !allowed) return refuse();
  int page = 0;
  if (const TNameValue* pagePair = request.FindParam("page", 0)) {
    const std::string& text = pagePair->GetValue().Str();
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return refuse();
    }
    page = std::stoi(text);
  }
  if (page < 0 || page > 3) return refuse();
  TWebModule* object = m_objectModule.load();
  if (object == nullptr) return SendStatus(connection, "HTTP/1.1 404 Not Found");
  object->DispatchQuickLogin(*this, kPages[page][0], connection, request, kPages[page][1], name);
}

}  // namespace ov
