#include "testing/TPageCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/OperatorRightsFlags.h"
#include "core/TOperator.h"
#include "foundation/TTemplateVariable.h"
#include "platform/Clock.h"
#include "testing/WebTestClient.h"
#include "web/HttpStatus.h"
#include "web/TWwwPacker.h"

namespace ov {

class TPageCapture::TOperators final : public TOperatorLoginCheck {
 public:
  struct TEntry {
    std::string password;
    uint32_t rights = 0;
    std::string key;
    bool showTips = false;
  };
  bool Login(const TString& name, const TString& password, TLoginInfo& info,
             TString& error) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_entries.find(name.Str());
    if (it == m_entries.end() || it->second.password != password.Str()) {
      error = kLoginFailed;
      return false;
    }
    info.m_rights = it->second.rights;
    info.m_showTips = it->second.showTips;
    return true;
  }
  uint32_t GetOperatorRights(const TString& name, TString& error, bool) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_entries.find(name.Str());
    if (it == m_entries.end()) {
      error = kOperatorDeleted;
      return 0;
    }
    return it->second.rights;
  }
  bool OperatorExists(const TString& name) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_entries.count(name.Str()) != 0;
  }
  bool CheckQuickLoginKey(const TString& name, const TString& key) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_entries.find(name.Str());
    return it != m_entries.end() && !it->second.key.empty() && it->second.key == key.Str();
  }
  void Add(const std::string& name, TEntry entry) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_entries[name] = std::move(entry);
  }

 private:
  std::mutex m_mutex;
  std::map<std::string, TEntry> m_entries;
};

class TPageCapture::THost final : public THttpServerHost {
 public:
  void LogSystemMessage(const TString&, int32_t) override {}
  TString GetLoginText() override { return TString(); }
  TString GetIpFilter() override { return TString(); }
  uint32_t GetPageRefreshDelay() override { return 0; }
  void FillRightsFlags(TTemplateParams& variables, uint32_t rights) override {
    AddOperatorRightsFlags(variables, rights);
  }
  uint32_t GetQuickLoginRight() override { return TOperator::kRightQuickLogin; }
};

std::string TPageCapture::TPage::Variable(const std::string& name) const {
  const TTemplateVariable* variable = variables.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : std::string();
}

bool TPageCapture::TPage::Has(const std::string& name) const {
  return variables.Find(name) != nullptr;
}

std::vector<std::string> TPageCapture::TPage::LoopValues(const std::string& loop,
                                                         const std::string& name) const {
  std::vector<std::string> values;
  const TTemplateVariable* rows = variables.Find(loop);
  if (rows == nullptr) return values;
  for (int i = 0; i < rows->GetRowCount(); ++i) {
    const TTemplateVariable* value = rows->GetRow(i).Find(name);
    values.push_back(value != nullptr ? value->GetValue().Str() : "<absent>");
  }
  return values;
}

TPageCapture::TPageCapture()
    : m_operators(std::make_unique<TOperators>()),
      m_host(std::make_unique<THost>()),
      m_server(platform::Clock::Real(), THttpServer::kMaxConnections, *this),
      m_router(m_server) {
  std::string error;
  const std::filesystem::path root(m_dir.Path());
  EXPECT_TRUE(TWwwPacker::Pack(OV_WWW_DIR, root / "www.dat", &error)) << error;
  m_server.SetListenPort(0);
  m_server.SetWebRoot(m_dir.Path() + "/");
  m_server.SetWebFileStore(&m_store);
  m_server.SetHost(m_host.get());
  m_server.SetRouter(&m_router);
  m_router.SetLoginCheck(m_operators.get());
  m_server.Start();
}

TPageCapture::~TPageCapture() {
  m_server.Stop();
  m_router.GetSessions().Clear();
}

void TPageCapture::AddOperator(const std::string& name, const std::string& password,
                               uint32_t rights, const std::string& quickLoginKey,
                               bool showTips) {
  m_operators->Add(name, {password, rights, quickLoginKey, showTips});
}

void TPageCapture::InstallModules() {
  m_router.SetPageModules(m_userModule, m_operatorModule, m_objectModule, m_settingsModule,
                          m_reportModule);
}

void TPageCapture::SetObjectModule(TWebModule* module) {
  m_objectModule = module;
  InstallModules();
}

void TPageCapture::SetSettingsModule(TWebModule* module) {
  m_settingsModule = module;
  InstallModules();
}

void TPageCapture::SetOperatorModule(TWebModule* module) {
  m_operatorModule = module;
  InstallModules();
}

void TPageCapture::SetReportModule(TWebModule* module) {
  m_reportModule = module;
  InstallModules();
}

void TPageCapture::SetUserModule(TWebModule* module) {
  m_userModule = module;
  InstallModules();
}

std::string TPageCapture::LogIn(const std::string& name, const std::string& password) {
  TClient client(m_server.GetPort());
  const TResponse r = client.Post("login.xsi", "txtUsername=" + name + "&txtPassword=" + password);
  const std::string cookie = r.Header("Set-Cookie");
  if (r.status != http::kMoved || cookie.rfind("sessionid=", 0) != 0) return "";
  return cookie.substr(10, cookie.find(';') - 10);
}

TPageCapture::TPage TPageCapture::Get(const std::string& url, const std::string& sessionId) {
  return GetRaw(url, sessionId.empty() ? "" : "Sec-Fetch-Site: same-origin\r\n", sessionId);
}

TPageCapture::TPage TPageCapture::GetRaw(const std::string& url, const std::string& headers,
                                         const std::string& sessionId) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_rendered = false;
  }
  TClient client(m_server.GetPort());
  TPage page = Finish(client.Get(
      url, headers + (sessionId.empty() ? "" : "Cookie: sessionid=" + sessionId + "\r\n")));
  page.trailing = client.ReadToClose();
  return page;
}

TPageCapture::TPage TPageCapture::Post(const std::string& url, const std::string& body,
                                       const std::string& sessionId) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_rendered = false;
  }
  TClient client(m_server.GetPort());
  TPage page = Finish(
      client.Post(url, body, sessionId.empty() ? "" : "Cookie: sessionid=" + sessionId + "\r\n"));
  page.trailing = client.ReadToClose();
  return page;
}

TPageCapture::TPage TPageCapture::PostRaw(const std::string& url, const std::string& headers,
                                          const std::string& body,
                                          const std::string& sessionId) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_rendered = false;
  }
  TClient client(m_server.GetPort());
  TPage page = Finish(client.PostRaw(
      url, headers + (sessionId.empty() ? "" : "Cookie: sessionid=" + sessionId + "\r\n"), body));
  page.trailing = client.ReadToClose();
  return page;
}

TPageCapture::TPage TPageCapture::Finish(const TResponse& response) {
  TPage page;
  // "HTTP/1.1 200 OK": the number after the first blank.
  const size_t blank = response.status.find(' ');
  if (blank != std::string::npos) page.status = std::atoi(response.status.c_str() + blank + 1);
  const std::string location = response.Header("Location");
  if (location != "<none>") page.location = location;
  page.body = response.body;
  page.contentType = response.Header("Content-Type");
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_rendered) {
    page.templateName = m_templateName;
    page.variables = m_variables;
    if (m_templateName == "message_ok.xsi") {
      page.message = page.Variable("message");
      page.lastUrl = page.Variable("lasturl");
    }
  }
  return page;
}

void TPageCapture::Render(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request, TTemplateParams& variables,
                          std::string_view templateName, const TNameValueList* cookies,
                          const std::string* redirect) {
  if (m_keepVariables) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_rendered = true;
    m_templateName = std::string(templateName);
    m_variables = variables;
  }
  server.RenderTemplate(connection, request, variables, templateName, cookies, redirect);
}

}  // namespace ov
