// The router's session operations: the login page, login, logout and the quick login.
#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "foundation/TTemplateParams.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRouter.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TOperatorLoginCheck.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {
namespace {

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

}  // namespace

void THttpRouter::RenderLoginPage(THttpConnection& connection, THttpRequest& request,
                                  const TString* refusedName) {
  TTemplateParams variables;
  THttpServerHost* host = m_server.GetHost();
  variables.AddValue("login_notice", host != nullptr ? host->GetLoginText().Str() : "");
  if (refusedName != nullptr) {
    variables.AddValue("$WRONG_USER_PASS", 1);
    // The form keeps the name as typed, so only the password is typed again.
    variables.AddValue("username", refusedName->Str());
  }
  m_server.RenderPage(connection, request, variables, THttpServer::kLoginPage, nullptr, nullptr);
}

void THttpRouter::Login(THttpConnection& connection, THttpRequest& request) {
  const TNameValue* namePair = request.FindParam("txtUsername", 0);
  const TNameValue* passwordPair = request.FindParam("txtPassword", 0);
  if (namePair == nullptr || passwordPair == nullptr) return m_server.RedirectToLogin(connection);
  const TString name(THttpSessionTable::TrimBlanks(namePair->GetValue().Str()));
  const TString password(THttpSessionTable::TrimBlanks(passwordPair->GetValue().Str()));
  const std::string& address = connection.GetClientAddress();

  // Guessing is slowed per address: after a few failures each attempt waits before it is
  // checked. The wait holds only this client's own connection.
  for (auto left = m_loginThrottle.GetDelay(address); left.count() > 0; left -= kBackOffSlice) {
    if (m_server.IsStopping()) return m_server.SendStatus(connection, http::kUnavailable, true);
    m_server.GetClock().Sleep(std::min(left, kBackOffSlice));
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

  auto session = MakeRef<THttpSession>(name, THttpSessionTable::MakeSessionId(),
                                       m_sessions.NowSeconds());
  session->SetRights(info.m_rights);
  session->SetShowTips(info.m_showTips);
  session->SetSimpleInterface(info.m_simpleInterface);
  session->SetShowSetupGuide(info.m_showSetupGuide);
  session->SetCompressionThreshold(info.m_compressionKb * 1024);
  // The operator's earlier sessions end in the same step.
  m_sessions.Add(session);

  TNameValueList cookies;
  cookies.AddPair("sessionid", session->GetSessionId());
  cookies.AddPair("Path", "/");
  cookies.AddPair("HttpOnly", "");
  cookies.AddPair("SameSite", "Strict");
  // Logged before the answer, so the line is there once the browser has its cookie.
  Log(TString::Formatted("Operator %s login from IP %s", session->GetUserName().CStr(),
                         address.c_str()));
  const std::string location = kHomePage;
  m_server.SendPage(connection, "", &cookies, &location, session->GetCompressionThreshold());
}

void THttpRouter::Logout(THttpConnection& connection, THttpRequest& request) {
  const TRefPtr<THttpSession> ended =
      m_sessions.RemoveById(THttpSessionTable::GetRequestSessionId(request));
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
  const std::string location = THttpServer::kLoginPage;
  m_server.SendPage(connection, "", &cookies, &location, 0);
}

void THttpRouter::AutoLogin(THttpConnection& connection, THttpRequest& request) {
  static const char* const kPages[][2] = {
      {"agent", "list"}, {"agent", "typelist"}, {"network", "list"}, {"object", "noc"}};
  auto refuse = [&] { m_server.SendStatus(connection, http::kForbidden, true); };
  if (m_loginCheck == nullptr) return refuse();
  const TNameValue* user = request.FindParam("user", 0);
  const TNameValue* key = request.FindParam("key", 0);
  const TString name = user != nullptr ? user->GetValue() : TString();
  // Every refusal goes the same way: the key is checked first (against a decoy where the
  // operator or its key is missing), so the answer time does not tell who has a key.
  const bool keyMatches =
      m_loginCheck->CheckQuickLoginKey(name, key != nullptr ? key->GetValue() : TString());
  THttpServerHost* host = m_server.GetHost();
  const uint32_t right = host != nullptr ? host->GetQuickLoginRight() : 0;
  const bool allowed =
      m_loginCheck->OperatorExists(name) && (GetOperatorAccess(name) & right) != 0;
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
  if (object == nullptr) return m_server.SendStatus(connection, http::kNotFound);
  // A wall display's view is a page build like any other.
  const TRenderGate::TPass pass(*m_renderGate);
  if (!pass.IsHeld()) return SendBusy(connection);
  object->DispatchQuickLogin(m_server, kPages[page][0], connection, request, kPages[page][1], name);
}

}  // namespace ov
