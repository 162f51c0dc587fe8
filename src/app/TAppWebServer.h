// The web server as the manager runs it: the HTTP server with its web file store (www.dat in
// the root folder) and its router, the manager as its host (system log, login text, client
// filter, refresh delay, the operators' rights flags) and the login check over the manager's
// operators. Made by the manager's web-server
// slot (TWebServerSlot::Start) through the core factory; Start, Stop and SetPageModules come
// from the slot one at a time, requests from the server's own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/IHttpServer.h"
#include "web/THttpRouter.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TOperatorLoginCheck.h"
#include "web/TWebFileStore.h"

namespace ov {

class TTavrixCore;
class TWebModule;

// The page modules src/app made, each as the web framework's module (null while its
// subsystem is not built). Not owned: the manager owns the modules.
struct TAppPageModules {
  TWebModule* user = nullptr;
  TWebModule* op = nullptr;
  TWebModule* object = nullptr;
  TWebModule* settings = nullptr;
  TWebModule* report = nullptr;
};

class TAppWebServer final : public IHttpServer, private THttpServerHost {
 public:
  // `loginCheck` (may be null: nobody logs in) is the manager's operator module, borrowed: it
  // is made before and deleted after the server; `modules` are the concrete page modules
  // src/app made for the manager.
  TAppWebServer(TTavrixCore& core, TOperatorLoginCheck* loginCheck,
                const TAppPageModules& modules = TAppPageModules());
  ~TAppWebServer() override;

  void SetRootFolder(const TString& folder) override;
  // On the port of init.cfg's webserver_port (see TInitSettings). Throws
  // CQHException when the port cannot be opened.
  void Start() override;
  void Stop() override;
  // The manager's word that its modules may serve now: the server takes the concrete modules
  // src/app handed in, which are these same objects (never a cast of the manager's
  // interfaces). A module not built answers 404.
  void SetPageModules(IUserModule* user, IOperatorModule* op, IObjectModule* object,
                      ISettingsModule* settings, IReportModule* report) override;
  uint64_t GetPageContainerMemory() const override;
  // A template of the web tree (never of the user area), marked as used now.
  bool GetTemplateText(const TString& name, TString& text) override;
  // Into the operator's live session only.
  void AddUserPage(const TString& text, const TString& page, const TString& operatorName,
                   const TString& title) override;
  // From the router's session table, on the server's clock.
  bool HasLiveSession(const TString& operatorName) override;
  // The report runs' files, in the store's user and temporary areas.
  bool StoreUserFile(const TString& path, const std::vector<uint8_t>& data) override;
  // `diskPath` is relative to the root folder.
  bool PublishDiskFile(const TString& webPath, const TString& diskPath) override;
  // With the store's includes in the server's language.
  bool RenderTemplate(const TString& text, const TTemplateParams& params,
                      TString& output) override;

  THttpServer& GetServer() { return m_server; }
  THttpRouter& GetRouter() { return m_router; }
  // What the server asks of the manager.
  THttpServerHost& GetHost() { return *this; }

 private:
  void LogSystemMessage(const TString& text, int32_t operatorGroupId) override;
  TString GetLoginText() override;
  TString GetIpFilter() override;
  uint32_t GetPageRefreshDelay() override;
  void FillRightsFlags(TTemplateParams& variables, uint32_t rights) override;
  uint32_t GetQuickLoginRight() override;
  void FillSetupGuide(TTemplateParams& variables, std::string_view url,
                      THttpSession& session) override;

  TTavrixCore& m_core;
  const TAppPageModules m_modules;
  // Both outlive the server, which uses them until its Stop returns.
  mutable TWebFileStore m_store;
  TOperatorLoginCheck* const m_loginCheck;
  THttpServer m_server;
  // Made after the server it routes for and ended before it (the server has stopped then).
  THttpRouter m_router;
  // init.cfg's further host names go to the server once, at the first start.
  bool m_hostNamesAdded = false;
};

}  // namespace ov
