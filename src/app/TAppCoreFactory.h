// The parts of the subsystems above the core, as the server runs them: each override makes
// the concrete object of a part that is built; the rest stay absent (the base's null). A part
// that another part needs in its concrete form (a page module for the web server) is noted
// here when it is made and handed over from here.
// Owned by main(); outlives the manager.
#pragma once

#include <memory>

#include "app/TAppWebServer.h"
#include "app/TCoreOperatorLogin.h"
#include "clients/TTelnetSession.h"
#include "clients/TWinHttpClient.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "platform/LocalPerfSource.h"
#include "statistics/TStatisticsDatabase.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {

class TAppCoreFactory : public TCoreFactory {
 public:
  std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
    return std::make_unique<TStatisticsDatabase>(core);
  }
  std::unique_ptr<IWinHttpClient> CreateWinHttpClient() override {
    return std::make_unique<TWinHttpClient>();
  }
  std::unique_ptr<ITelnetSession> CreateTelnetSession() override {
    return std::make_unique<TTelnetSession>();
  }
  // This machine's performance data from /proc; other hosts are refused.
  std::unique_ptr<IPerfDataReader> CreatePerfDataReader(TTavrixCore& core) override {
    return std::make_unique<TPerfDataReader>(std::make_unique<platform::LocalPerfSource>(),
                                             core.GetClock());
  }
  // The object, agent and network pages; the web server gets the same object as its module.
  std::unique_ptr<IObjectModule> CreateObjectModule(TTavrixCore& core) override {
    auto module = std::make_unique<TObjectModule>(core);
    m_pageModules.object = module.get();
    return module;
  }
  // The settings, administration and schedule pages; the web server gets the same object.
  std::unique_ptr<ISettingsModule> CreateSettingsModule(TTavrixCore& core) override {
    auto module = std::make_unique<TSettingsModule>(core);
    m_pageModules.settings = module.get();
    return module;
  }
  std::unique_ptr<IHttpServer> CreateHttpServer(TTavrixCore& core) override {
    return std::make_unique<TAppWebServer>(core, std::make_unique<TCoreOperatorLogin>(core),
                                           m_pageModules);
  }

 private:
  TAppPageModules m_pageModules;
};

}  // namespace ov
