// The parts of the subsystems above the core, as the server runs them: each override makes
// the concrete object of a part that is built; the rest stay absent (the base's null). A part
// that another part needs in its concrete form (a page module for the web server) is noted
// here when it is made and handed over from here.
// Owned by main(); outlives the manager.
#pragma once

#include <memory>

#include "actions/CommandExecutors.h"
#include "actions/NetworkExecutors.h"
#include "actions/NotificationExecutors.h"
#include "actions/TActionJobBuilder.h"
#include "actions/TScheduler.h"
#include "actions/TTaskManager.h"
#include "actions/TTavrixActionThread.h"
#include "app/TAppWebServer.h"
#include "clients/TSerialPort.h"
#include "clients/TSnmpManager.h"
#include "clients/TCoreMibTree.h"
#include "clients/TTavrixSyslogServer.h"
#include "clients/TTelnetSession.h"
#include "clients/TWinHttpClient.h"
#include "clients/TXmlCommandPort.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TCoreAdminContext.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "platform/LocalPerfSource.h"
#include "statistics/TBitmapFont.h"
#include "statistics/TGraphRenderer.h"
#include "statistics/CReportThread.h"
#include "statistics/CStatisticsThread.h"
#include "statistics/TStatisticsDatabase.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/operators/TOperatorModule.h"
#include "web/pages/operators/TSetupGuide.h"
#include "web/pages/operators/TTipList.h"
#include "web/pages/reports/TReportModule.h"
#include "web/pages/settings/TSettingsModule.h"
#include "web/pages/user/TUserModule.h"

namespace ov {

class TAppCoreFactory : public TCoreFactory {
 public:
  std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
    return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
  }
  // The charts' font; the manager owns and loads it, the agents' renderers borrow it.
  std::unique_ptr<IBitmapFont> CreateBitmapFont(TTavrixCore&) override {
    auto font = std::make_unique<TBitmapFont>();
    m_font = font.get();
    return font;
  }
  // A renderer for one agent chart: the last 12 hours, extremes marked, in the manager's font.
  std::unique_ptr<IGraphRenderer> CreateGraphRenderer() override {
    auto renderer = std::make_unique<TGraphRenderer>();
    renderer->SetFont(m_font);
    renderer->SetTimeAxisLayout(TGraphRenderer::kLayoutTwelveHours);
    renderer->SetShowExtremes(true);
    return renderer;
  }
  // Schedules, scheduled events and maintenance windows; the manager runs its pass on the tick.
  std::unique_ptr<IScheduler> CreateScheduler(TTavrixCore& core) override {
    auto scheduler = std::make_unique<TScheduler>(core.GetActionContext());
    m_scheduler = scheduler.get();
    return scheduler;
  }
  // The operators' task lists, loaded and written with the settings.
  std::unique_ptr<ITaskManager> CreateTaskManager(TTavrixCore& core) override {
    auto taskManager = std::make_unique<TTaskManager>(core.GetActionContext());
    m_taskManager = taskManager.get();
    return taskManager;
  }
  std::unique_ptr<IStatisticsThread> CreateStatisticsThread(TTavrixCore& core) override {
    return std::make_unique<CStatisticsThread>(core.GetStatisticsContext());
  }
  // One per report run; GenerateReport fills and starts it.
  std::unique_ptr<IReportThread> CreateReportThread(TTavrixCore& core) override {
    return std::make_unique<CReportThread>(core.GetStatisticsContext());
  }
  // The MIB tree with its import thread (started by the manager's Resume).
  std::unique_ptr<IMibTree> CreateMibTree(TTavrixCore& core) override {
    return std::make_unique<TCoreMibTree>(core.GetClientContext());
  }
  // The manager's long-lived SNMP manager: its trap collector, on init.cfg's port, logging to
  // the system log.
  std::unique_ptr<ISnmpManager> CreateSnmpManager(TTavrixCore& core) override {
    TSnmpManager::TCollectorSettings settings;
    settings.clock = &core.GetClock();
    settings.initSettings = &core.GetInitSettings();
    settings.log = [&core](const TString& text) { core.LogSystemMessage(text, 0); };
    return std::make_unique<TSnmpManager>(std::move(settings));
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
  // The setup guide beside the pages of the operators who have it switched on.
  std::unique_ptr<ISetupGuide> CreateSetupGuide(TTavrixCore& core) override {
    auto guide = std::make_unique<TSetupGuide>(core.GetPageContext());
    m_setupGuide = guide.get();
    return guide;
  }
  // The tips of the day the home page shows.
  std::unique_ptr<ITipList> CreateTipList(TTavrixCore& core) override {
    return std::make_unique<TTipList>(&core.GetPageContext());
  }
  // The operator, group and user pages and the login check; the web server gets the same
  // object as its module and its check.
  std::unique_ptr<IOperatorModule> CreateOperatorModule(TTavrixCore& core) override {
    auto module = std::make_unique<TOperatorModule>(core.GetPageContext());
    m_pageModules.op = module.get();
    m_operatorModule = module.get();
    if (m_userModule != nullptr) m_userModule->SetKeyCheck(module.get());
    return module;
  }
  // The data extraction interface; its access keys are checked by the operator module, made
  // right after it.
  std::unique_ptr<IUserModule> CreateUserModule(TTavrixCore& core) override {
    auto module = std::make_unique<TUserModule>(core.GetPageContext(), m_operatorModule);
    m_pageModules.user = module.get();
    m_userModule = module.get();
    return module;
  }
  // The object, agent and network pages; the web server gets the same object as its module.
  std::unique_ptr<IObjectModule> CreateObjectModule(TTavrixCore& core) override {
    auto module = std::make_unique<TObjectModule>(core.GetPageContext());
    m_pageModules.object = module.get();
    return module;
  }
  // The report and report template pages; the web server gets the same object.
  std::unique_ptr<IReportModule> CreateReportModule(TTavrixCore& core) override {
    auto module = std::make_unique<TReportModule>(core.GetPageContext());
    m_pageModules.report = module.get();
    return module;
  }
  // The ports whose init.cfg device is there.
  void EnumerateComPorts(TPtrArray<uint32_t>& ports, const TInitSettings& settings) override {
    TSerialPort::EnumeratePorts(ports, settings);
  }
  // The action thread, with the executors that are built registered in its dispatch table;
  // the job builders queue into the manager it is made for.
  std::unique_ptr<IActionThread> CreateActionThread(TTavrixCore& core) override {
    IActionContext& context = core.GetActionContext();
    m_jobBuilder = std::make_unique<TActionJobBuilder>(context);
    auto thread = std::make_unique<TTavrixActionThread>(context);
    RegisterNotificationExecutors(*thread, context);
    RegisterCommandExecutors(*thread, context);
    RegisterNetworkExecutors(*thread, context);
    return thread;
  }
  IActionJobBuilder* GetActionJobBuilder() override { return m_jobBuilder.get(); }
  // The settings, administration and schedule pages; the web server gets the same object.
  std::unique_ptr<ISettingsModule> CreateSettingsModule(TTavrixCore& core) override {
    // The schedule pages work on the concrete scheduler made above (the manager holds it as
    // its interface only).
    auto module = std::make_unique<TSettingsModule>(
        core.GetPageContext(), TSettingsModule::kDefaultLockTimeoutMs, m_scheduler);
    m_pageModules.settings = module.get();
    // The administration pages reach the manager through their own context, and the task
    // lists on the concrete manager made above.
    m_adminContext = std::make_unique<TCoreAdminContext>(core);
    module->SetAdministration(m_adminContext.get());
    module->SetTaskManager(m_taskManager);
    // The settings pages serve the guide's selection page: the panel links to it.
    if (m_setupGuide != nullptr) m_setupGuide->SetSelectionPageServed(true);
    return module;
  }
  // The port other servers of this kind fetch the objects through.
  std::unique_ptr<IXmlCommandPort> CreateXmlCommandPort(TTavrixCore& core) override {
    return std::make_unique<TXmlCommandPort>(core.GetClientContext());
  }
  // The receiver of the devices' syslog datagrams, bounded by init.cfg's syslog_max_messages.
  std::unique_ptr<ISyslogServer> CreateSyslogServer(TTavrixCore& core) override {
    return std::make_unique<TTavrixSyslogServer>(
        [&core](const TString& text) { core.LogSystemMessage(text, 0); }, core.GetClock(),
        core.GetInitSettings().GetSyslogMaxMessages());
  }
  // The server borrows the operator module as its login check: the manager made it before
  // and deletes it after the server.
  std::unique_ptr<IHttpServer> CreateHttpServer(TTavrixCore& core) override {
    return std::make_unique<TAppWebServer>(core, m_operatorModule, m_pageModules);
  }

 private:
  TAppPageModules m_pageModules;
  TOperatorModule* m_operatorModule = nullptr;
  TUserModule* m_userModule = nullptr;
  std::unique_ptr<TActionJobBuilder> m_jobBuilder;
  // The scheduler CreateScheduler made (the manager owns it); null before.
  TScheduler* m_scheduler = nullptr;
  // The task manager and the setup guide made above (the manager owns both); null before.
  TTaskManager* m_taskManager = nullptr;
  TSetupGuide* m_setupGuide = nullptr;
  // Outlives the manager, which the settings module (its user) goes with.
  std::unique_ptr<TCoreAdminContext> m_adminContext;
  const TBitmapFont* m_font = nullptr;
};

}  // namespace ov
