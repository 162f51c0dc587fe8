#include "app/TAppWebServer.h"

#include "core/OperatorRightsFlags.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "foundation/TTemplateParams.h"
#include "web/TWebModule.h"

namespace ov {

TAppWebServer::TAppWebServer(TTavrixCore& core, TOperatorLoginCheck* loginCheck,
                             const TAppPageModules& modules)
    : m_core(core),
      m_modules(modules),
      m_loginCheck(loginCheck),
      m_server(platform::Clock::Real(), THttpServer::kMaxConnections,
               TPageRenderer::Standard()),
      m_router(m_server) {
  m_store.SetLog([this](const TString& text) { m_core.LogSystemMessage(text, 0); });
  m_server.SetWebFileStore(&m_store);
  m_server.SetHost(this);
  m_server.SetRouter(&m_router);
  m_router.SetLoginCheck(m_loginCheck);
}

TAppWebServer::~TAppWebServer() { Stop(); }

void TAppWebServer::SetRootFolder(const TString& folder) { m_server.SetWebRoot(folder.Str()); }

void TAppWebServer::Start() {
  const TInitSettings& settings = m_core.GetInitSettings();
  m_server.SetListenPort(settings.GetWebServerPort());
  m_server.SetMaxConnectionsPerAddress(
      static_cast<size_t>(settings.GetWebServerMaxConnectionsPerAddress()));
  if (!m_hostNamesAdded) {
    m_server.AddHostNames(settings.GetWebServerHostNames().View());
    m_hostNamesAdded = true;
  }
  m_server.Start();
}

void TAppWebServer::Stop() {
  m_server.Stop();
  m_router.GetSessions().Clear();
}

void TAppWebServer::SetPageModules(IUserModule*, IOperatorModule*, IObjectModule*,
                                   ISettingsModule*, IReportModule*) {
  m_router.SetPageModules(m_modules.user, m_modules.op, m_modules.object, m_modules.settings,
                          m_modules.report);
}

uint64_t TAppWebServer::GetPageContainerMemory() const { return m_store.GetMemoryUsage(); }

bool TAppWebServer::GetTemplateText(const TString& name, TString& text) {
  return m_store.LoadTemplate(name.View(), THttpServer::kLanguage, text);
}

void TAppWebServer::AddUserPage(const TString& text, const TString& page,
                                const TString& operatorName, const TString& title) {
  m_router.GetSessions().AddUserPage(text, page, operatorName, &title);
}

bool TAppWebServer::HasLiveSession(const TString& operatorName) {
  return m_router.GetSessions().HasLiveSession(operatorName);
}

bool TAppWebServer::StoreUserFile(const TString& path, const std::vector<uint8_t>& data) {
  return m_store.StoreUserFile(path.View(), data.data(), static_cast<uint32_t>(data.size()));
}

bool TAppWebServer::PublishDiskFile(const TString& webPath, const TString& diskPath) {
  return m_store.PublishDiskFile(webPath.View(), m_store.GetRootPath() + diskPath);
}

bool TAppWebServer::RenderTemplate(const TString& text, const TTemplateParams& params,
                                   TString& output) {
  return params.Process(text.View(), &m_store, THttpServer::kLanguage, output);
}

void TAppWebServer::LogSystemMessage(const TString& text, int32_t operatorGroupId) {
  m_core.LogSystemMessage(text, static_cast<uint32_t>(operatorGroupId));
}

TString TAppWebServer::GetLoginText() { return m_core.GetProgramSettings().GetLoginText(); }

TString TAppWebServer::GetIpFilter() { return m_core.GetProgramSettings().GetIpFilter(); }

uint32_t TAppWebServer::GetPageRefreshDelay() {
  return m_core.GetProgramSettings().GetPageRefreshDelay();
}

void TAppWebServer::FillRightsFlags(TTemplateParams& variables, uint32_t rights) {
  AddOperatorRightsFlags(variables, rights);
}

uint32_t TAppWebServer::GetQuickLoginRight() { return TOperator::kRightQuickLogin; }

void TAppWebServer::FillSetupGuide(TTemplateParams& variables, std::string_view url,
                                   THttpSession& session) {
  if (ISetupGuide* guide = m_core.GetSetupGuide()) guide->FillTemplate(variables, url, session);
}

}  // namespace ov
