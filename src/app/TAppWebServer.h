// The web server as the manager runs it: the HTTP server with its web file store (www.dat in
// the root folder), the manager as its host (system log, login text, client filter, refresh
// delay) and the login check over the manager's operators. Made by the manager's
// StartWebServer through the core factory; Start, Stop and SetPageModules come from the
// manager one at a time, requests from the server's own threads.
#pragma once

#include <cstdint>
#include <memory>

#include "core/IHttpServer.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TOperatorLoginCheck.h"
#include "web/TWebFileStore.h"

namespace ov {

class TTavrixCore;

class TAppWebServer final : public IHttpServer, private THttpServerHost {
 public:
  // `loginCheck` (may be null: nobody logs in) is owned by the server.
  TAppWebServer(TTavrixCore& core, std::unique_ptr<TOperatorLoginCheck> loginCheck);
  ~TAppWebServer() override;

  void SetRootFolder(const TString& folder) override;
  // On the port of init.cfg's webserver_port (see TInitSettings). Throws
  // CQHException when the port cannot be opened.
  void Start() override;
  void Stop() override;
  // Modules that are page modules of the web framework serve their pages; the others (and
  // null ones) answer 404.
  void SetPageModules(IUserModule* user, IOperatorModule* op, IObjectModule* object,
                      ISettingsModule* settings, IReportModule* report) override;
  uint64_t GetPageContainerMemory() const override;
  // A template of the web tree (never of the user area), marked as used now.
  bool GetTemplateText(const TString& name, TString& text) override;

  THttpServer& GetServer() { return m_server; }
  // What the server asks of the manager.
  THttpServerHost& GetHost() { return *this; }

 private:
  void LogSystemMessage(const TString& text) override;
  TString GetLoginText() override;
  TString GetIpFilter() override;
  uint32_t GetPageRefreshDelay() override;
  void FillSetupGuide(TTemplateParams& variables, std::string_view url,
                      const THttpSession& session) override;

  TTavrixCore& m_core;
  // Both outlive the server, which uses them until its Stop returns.
  mutable TWebFileStore m_store;
  std::unique_ptr<TOperatorLoginCheck> m_loginCheck;
  THttpServer m_server;
};

}  // namespace ov
