// The central manager: the one object that owns everything that lives as long as the server
// runs (the model, the setting values, the locks, the log, the subsystems' long-lived
// parts and the threads it runs). The service host creates it, starts it and shuts it down.
// Code above the core never holds it: agents and object records reach it through
// IAgentContext, the other libraries through their role contexts (GetActionContext,
// GetStatisticsContext, GetClientContext). The flags are atomic; the model's stores and the
// setting values guard themselves.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/IActionThread.h"
#include "core/IAgentContext.h"
#include "core/IBitmapFont.h"
#include "core/IMibTree.h"
#include "core/IObjectModule.h"
#include "core/IOperatorModule.h"
#include "core/IPerfDataReader.h"
#include "core/IReportModule.h"
#include "core/IScheduler.h"
#include "core/IServiceStatus.h"
#include "core/ISettingsModule.h"
#include "core/ISetupGuide.h"
#include "core/ISnmpManager.h"
#include "core/IStatisticsDatabase.h"
#include "core/IStatisticsThread.h"
#include "core/ITaskManager.h"
#include "core/ITipList.h"
#include "core/IUserModule.h"
#include "core/IXmlCommandPort.h"
#include "core/ProgramVersion.h"
#include "core/TAlarmRoad.h"
#include "core/TAutoScan.h"
#include "core/TCLCmd.h"
#include "core/TCoreActionContext.h"
#include "core/TCoreClientContext.h"
#include "core/TCoreLog.h"
#include "core/TCorePageContext.h"
#include "core/TCoreStatisticsContext.h"
#include "core/TInitSettings.h"
#include "core/TListLocks.h"
#include "core/TObjectImport.h"
#include "core/TOutageMemory.h"
#include "core/TProgramSettings.h"
#include "core/TReportRuns.h"
#include "core/TSettingsFile.h"
#include "core/TThreadRegistry.h"
#include "core/TWebServerSlot.h"
#include "core/TWorkingCopies.h"
#include "foundation/TLanguage.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

namespace ov {

class TCoreFactory;
class TDependencyTree;
class TModel;
class TNetwork;
class TTavrixObject;
class TTavrixPlugin;
class TTestRoad;

class TTavrixCore : public IAgentContext {
 public:
  // Builds every member, loads the language texts and init.cfg, and creates the threads
  // suspended. `service` (may be null) receives the stop-pending reports of Shutdown.
  // REQUIRES: no other manager exists; factory and service outlive the manager.
  explicit TTavrixCore(TCoreFactory& factory, IServiceStatus* service = nullptr);
  // Shuts down when Shutdown has not run yet.
  ~TTavrixCore() override;
  TTavrixCore(const TTavrixCore&) = delete;
  TTavrixCore& operator=(const TTavrixCore&) = delete;

  // The root folder with a trailing "/", followed by `name`. The root folder is the current
  // directory (the executable's folder, where the service put it) when the manager was made;
  // when it could not be read then, the result is `name` alone, a path relative to it.
  TString MakeRootPath(const char* name = nullptr) const override;

  // Start-up as far as it is built: prepares the log destinations, logs the start message,
  // resumes the threads and servers and lets the syslog server and XML command port follow
  // their settings. Reading the settings file and validating the model come before the start
  // message once they are built. True: the server runs.
  bool Start();
  // Starts the trap collector and the web server and the three threads.
  void Resume();
  // Ends everything in the fixed order; waits for every thread without limit, reporting
  // stop-pending meanwhile. Runs once; later calls return at once.
  void Shutdown();

  void StartTrapCollector();
  void StopTrapCollector();

  // ---- The system log (TCoreLog): destinations, fan-out, syslog server ----
  TCoreLog& GetSystemLog() { return m_systemLog; }
  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override {
    m_systemLog.LogSystemMessage(text, operatorGroupId);
  }
  void LogSystemMessageOnce(const TString& key, const TString& text) override {
    m_systemLog.LogSystemMessageOnce(key, text);
  }
  // Opens or closes the XML command port to match its settings; an open port whose stored
  // port, key or allowed hosts changed is opened again with them.
  void UpdateXmlServer();

  // The program's setting values (SMTP, GSM, PageGate, proxy, message texts, Telnet prompts,
  // new-agent defaults, web texts, syslog server and XML command port, backups). The syslog
  // and XML port settings take effect with TCoreLog::UpdateSyslogServer and UpdateXmlServer.
  TProgramSettings& GetProgramSettings() { return m_programSettings; }
  const TProgramSettings& GetProgramSettings() const { return m_programSettings; }
  // SRVXML_KEY (a secret, never logged or shown), for the peer-server agents.
  TString GetXmlCommandPortKey() const override { return m_programSettings.GetXmlCommandPortKey(); }

  // Threads that end on their own take a ticket here before they start and keep it until
  // they no longer touch the manager; an empty ticket means shutdown has begun and the thread
  // must not start.
  TThreadRegistry::TTicket RegisterThread() override { return m_threads.Enter(); }
  int GetRegisteredThreadCount() const { return m_threads.GetCount(); }
  // True once no registered thread is left; false when the time-out passed first.
  bool WaitForRegisteredThreads(std::chrono::milliseconds timeout) {
    return m_threads.WaitUntilEmpty(timeout);
  }

  // The usual time-out of the list locks for data operations and the tick.
  static constexpr uint32_t kLockTimeoutMs = 9000;

  // The values of init.cfg as the constructor read them.
  const TInitSettings& GetInitSettings() const override { return m_initSettings; }
  // The numbers of the serial ports found when the manager was made, in the order found.
  const TPtrArray<uint32_t>& GetComPorts() const { return m_comPorts; }
  // Appends, for the XML command port, the element WEB_SERVER_PORT when init.cfg sets
  // webserver_port, then the XML of every object of the operator group (all objects for
  // group 0). False when the objects lock is not obtained within 9000 ms.
  bool GetObjectsXml(TString& xml, uint32_t operatorGroupId);

  // Bytes free to this process on the volume of the root folder; false (count 0) on failure.
  bool GetFreeDiskSpace(uint64_t& bytesFree) const;

  bool IsRunning() const override { return m_running.load(); }
  bool AreThreadsSuspended() const { return m_threadsSuspended.load(); }
  int64_t GetStartTime() const { return m_startTime; }

  // MISC_TI_DEF, MISC_AD_DEF, MISC_AG_DEF: the defaults of a new agent.
  uint32_t GetDefaultTestInterval() const override {
    return m_programSettings.GetDefaultTestInterval();
  }
  uint32_t GetDefaultAlarmDelay() const override {
    return m_programSettings.GetDefaultAlarmDelay();
  }
  uint32_t GetDefaultAlarmGeneration() const override {
    return m_programSettings.GetDefaultAlarmGeneration();
  }
  // Seconds (0 to 19, never the previous value) by which an added agent's first test is put
  // off, so that agents loaded together are not all tested in the same tick. Thread-safe.
  int32_t NextStartOffset() override;
  TAgentDueTimes* GetAgentDueTimes() override;

  // Asks the update host for a newer version through the default proxy (see TVersionCheck);
  // runs in the caller's thread, bounded by the HTTP client's time-outs.
  bool CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                          TString& releaseNoteLink, bool& failed);
  // The start's version check: when an update host is set and the settings were loaded, one
  // request and one system message with the outcome; nothing at all otherwise.
  void CheckVersionAtStart(bool settingsLoaded);

  // ---- The model (TModel): the five stores and the operations over several of them ----
  TModel& GetModel() { return *m_model; }
  const TModel& GetModel() const { return *m_model; }

  // The user-visible texts (resource.lng in the root folder, language "ENG"); read-only once
  // the manager is built.
  const TLanguage& GetLanguage() const { return m_language; }
  // Language text `number` ("Resource string not found" when there is none).
  const char* GetLanguageString(uint32_t number) const override {
    return m_language.GetString(number);
  }

  // The parts of the other subsystems; null for a part the factory does not make.
  TCoreFactory& GetFactory() const { return m_factory; }
  // What the action library reaches of the manager; valid from construction on.
  IActionContext& GetActionContext() { return m_actionContext; }
  // What the statistics subsystem is handed in place of the manager.
  IStatisticsContext& GetStatisticsContext() { return m_statisticsContext; }
  // What the protocol clients and listeners are handed in place of the manager.
  IClientContext& GetClientContext() { return m_clientContext; }
  // What the page modules reach of the manager (the factory hands it to them).
  IPageContext& GetPageContext() { return m_pageContext; }
  // The list locks, for tests that hold one from another thread; the manager's own code takes
  // them through TListLocks, in the order it keeps: operators, operator groups, action lists,
  // dependency trees, objects, scheduler, (log semaphore,) reports. Each store hands out its
  // own; the scheduler's is here.
  TReadWriteLock& GetSchedulerLock() { return m_listLocks.Get(TListLocks::kScheduler); }
  // The set every TListLocks guard of this manager takes its locks from.
  TListLocks::TSet& GetListLocks() { return m_listLocks; }

  IScheduler* GetScheduler() const { return m_scheduler.get(); }
  ISnmpManager* GetSnmpManager() const override { return m_snmpManager.get(); }
  IMibTree* GetMibTree() const override { return m_mibTree.get(); }
  IStatisticsDatabase* GetStatisticsDatabase() const override {
    return m_statisticsDatabase.get();
  }
  // statistics/ in the root folder.
  TString GetStatisticsFolder() const override;
  // A session of the factory's Telnet client with the prompt settings; null without one.
  std::unique_ptr<ITelnetSession> CreateTelnetSession() override;
  std::unique_ptr<IGraphRenderer> CreateGraphRenderer() override;
  // An object scan on a thread of its own (TAutoScanThread).
  bool StartObjectScan(TTavrixObject& object) override;
  IPerfDataReader* GetPerfDataReader() const override { return m_perfDataReader.get(); }
  ITaskManager* GetTaskManager() const { return m_taskManager.get(); }
  IBitmapFont* GetBitmapFont() const { return m_bitmapFont.get(); }
  ISetupGuide* GetSetupGuide() const { return m_setupGuide.get(); }
  // The tips of the day (null when the factory made none); filled before init.cfg is read.
  ITipList* GetTipList() const { return m_tipList.get(); }
  IXmlCommandPort* GetXmlCommandPort() const { return m_xmlCommandPort.get(); }
  IObjectModule* GetObjectModule() const { return m_objectModule.get(); }
  IOperatorModule* GetOperatorModule() const { return m_operatorModule.get(); }
  ISettingsModule* GetSettingsModule() const { return m_settingsModule.get(); }
  IReportModule* GetReportModule() const { return m_reportModule.get(); }
  IActionThread* GetActionThread() const { return m_actionThread.get(); }
  IStatisticsThread* GetStatisticsThread() const { return m_statisticsThread.get(); }
  IUserModule* GetUserModule() const { return m_userModule.get(); }
  // The web server and the one way self-ending threads reach it (TWebServerSlot).
  TWebServerSlot& GetWebServerSlot() { return m_webServerSlot; }

  // ---- Clock, tick, the test road and administration ----
  // The clock of the tick, the tests, the dependency threads and the system log's time stamps
  // and flushes (tests hand in a fake one).
  // REQUIRES: set before anything runs; the clock outlives the manager.
  void SetClock(const platform::Clock& clock) {
    m_clock = &clock;
    m_systemLog.GetLog().GetXmlLog().SetClock(clock);
  }
  const platform::Clock& GetClock() const override { return *m_clock; }
  // Seconds since 1970 on that clock.
  int64_t NowSeconds() const;
  // The test road (TTestRoad): due times, test threads and their workers, abandoned tests,
  // triggered tests and the dependency threads.
  TTestRoad& GetTestRoad() { return *m_testRoad; }
  const TTestRoad& GetTestRoad() const { return *m_testRoad; }

  // One tick (the tick thread calls it every 5 s): flushes the system log, gives the
  // service-provider report and the dependency threads their turn, starts a test for every
  // due agent of the objects outside inactive networks, runs the scheduler, then the delayed
  // save and the periodic backup, and gives the heap's free memory back once an outage's
  // waiting tests have gone (TOutageMemory). Lock time-outs skip work silently until the
  // next tick.
  void Tick();
  // The weekly report to the service provider (every tick; it keeps its own 7-day timer).
  // Switched on by init.cfg: service_provider_report=1 and service_provider_recipient=<mail>.
  void ServiceProviderReport();
  static constexpr int64_t kServiceProviderReportInterval = 604800;
  // One mail job to every system administrator (rights bit 0x40000) at their mail
  // addresses. Takes the operators lock itself.
  void MailSystemAdministrators(const TString& subject, const TString& text);
  // The administrator's shutdown: optionally writes the settings and the statistics first,
  // logs, writes the system log and asks the service to stop. True.
  bool AdminShutdown(bool saveFirst);
  // The alarm road's entry for every completed regular test, under the agent's write lock.
  void AgentStateChanged(TTavrixPlugin& agent, uint32_t previousStatus);
  // REQUIRES: set before any test runs. Receives every AgentStateChanged once the alarm road
  // has run (tests).
  void SetAgentStateObserver(std::function<void(TTavrixPlugin&, uint32_t)> observer) {
    m_agentStateObserver = std::move(observer);
  }

  // The alarm road (TAlarmRoad): escalation, action runner, notification texts and
  // acknowledgement.
  TAlarmRoad& GetAlarmRoad() { return m_alarmRoad; }
  static constexpr const char* kLockedText =
      "This function is currently locked by another user. Try again in a few moments";

  // The administrator's switches (TAVRIX_TFL, TAVRIX_AFL, TAVRIX_SFL): each logs its message,
  // then sets or clears its flag. They do not mark the settings as changed.
  void DisableTesting();
  void EnableTesting();
  bool IsTestingDisabled() const { return m_testingDisabled.load(); }
  void DisableActions();
  void EnableActions();
  bool AreActionsDisabled() const { return m_actionsDisabled.load(); }
  void DisableStatistics();
  void EnableStatistics();
  bool IsStatisticsDisabled() const { return m_statisticsDisabled.load(); }
  // The three switches as the settings file reads them: no message, no change mark.
  void SetTestingDisabled(bool disabled) { m_testingDisabled.store(disabled); }
  void SetActionsDisabled(bool disabled) { m_actionsDisabled.store(disabled); }
  void SetStatisticsDisabled(bool disabled) { m_statisticsDisabled.store(disabled); }
  // Asks the statistics thread to store its collected values at its next check.
  void FlushStatisticsNow();
  // Keeps the first occurrence of every string, in order.
  static void RemoveDuplicateStrings(TPtrArray<TString>& strings);

  // ---- Settings file (TSettingsFile) ----
  TSettingsFile& GetSettingsFile() { return m_settingsFile; }
  const TSettingsFile& GetSettingsFile() const { return m_settingsFile; }
  // Forwards for the many callers that mark a change (false) or write at once (true).
  bool SaveSettings(bool now) { return m_settingsFile.Save(now); }
  bool AreSettingsChanged() const { return m_settingsFile.IsChanged(); }

  // ---- Networks, objects and agents (TTavrixCoreObjects.cpp) ----
  // The network of that id, or null (the object store's). REQUIRES: the caller holds the
  // objects lock or the object's own.
  TRefPtr<TNetwork> FindNetwork(uint32_t id) const override;
  // An agent message about the object (agent null: about the object itself); the network name
  // is looked up under the objects lock (reader, 9000 ms) before the log semaphore is taken.
  // REQUIRES: the caller does not hold the objects lock as a writer.
  void LogAgentMessage(TTavrixObject* object, TTavrixPlugin* agent, const TString& text) override;

  // The version the start message names, and the number of the start message in the
  // language texts.
  static constexpr const char* kProgramVersion = ov::kProgramVersion;
  static constexpr uint32_t kStartMessageText = 129;

  // ---- Report runs and the uptime refresh, object import, command interface, auto-scan ----
  TReportRuns& GetReportRuns() { return m_reportRuns; }
  // The object import of the pages and the command interface.
  TObjectImport& GetObjectImport() { return m_objectImport; }
  // The administrators' command interpreter of the debug page.
  TCLCmd& GetCommandInterface() { return *m_commandInterface; }
  // "Uptime: %d days, %d hours, %d minutes" for a number of seconds (negative counts as 0).
  static TString FormatUptime(int64_t seconds);
  // The syslog agent's take-out (TCoreLog::TakeSyslogMessages).
  bool TakeSyslogMessages(
      const TString& selection, const TString& sender,
      TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages) override {
    return m_systemLog.TakeSyslogMessages(selection, sender, messages);
  }
  // The network scan's state and start.
  TAutoScan& GetAutoScan() { return m_autoScan; }

 private:
  // Waits for a thread to end in steps of 100 ms; after each step that timed out it sleeps
  // `pause` and, when `reportHint` is not 0, reports stop-pending with that hint.
  void WaitForThread(platform::Thread& thread, std::chrono::milliseconds pause,
                     uint32_t reportHint);
  void ReportStopPending(uint32_t waitHintMs);
  void CreateFolders();
  // Language text 129 with the version in place of its "%s".
  TString FormatStartMessage() const;
  void PassLockBarrier();

  // The start-up validation steps, each under the locks it needs (time-outs skip a step).
  void ValidateModelAtStart();

  const platform::Clock* m_clock = &platform::Clock::Real();
  std::function<void(TTavrixPlugin&, uint32_t)> m_agentStateObserver;
  // Reads and writes the model, the program settings and the parts' blocks below, which the
  // constructor names to it (TSettingsFile::TParts).
  TSettingsFile m_settingsFile;

  TCoreFactory& m_factory;
  IServiceStatus* m_service;
  // Before the parts the factory makes: they get it in the constructor's body.
  TCoreActionContext m_actionContext{*this};
  // Read once, before any member that names a file in it; "" when it could not be read.
  const std::string m_rootFolder;
  TLanguage m_language;
  // Before every part they are handed to, so they go after them.
  TCoreStatisticsContext m_statisticsContext{*this};
  TCoreClientContext m_clientContext{*this};
  TCorePageContext m_pageContext{*this};

  // Members in the order they are built (and destroyed in reverse). The model lists and the
  // record operations on them are added with the model records; the log destinations with
  // the log fan-out; the tick thread with the test road.
  std::unique_ptr<IStatisticsThread> m_statisticsThread;
  std::unique_ptr<ISetupGuide> m_setupGuide;
  TProgramSettings m_programSettings;
  std::atomic<bool> m_threadsSuspended{true};
  std::atomic<bool> m_testingDisabled{false};     // TAVRIX_TFL
  std::atomic<bool> m_actionsDisabled{false};     // TAVRIX_AFL
  std::atomic<bool> m_statisticsDisabled{false};  // TAVRIX_SFL
  std::unique_ptr<IStatisticsDatabase> m_statisticsDatabase;
  std::unique_ptr<ITipList> m_tipList;
  TInitSettings m_initSettings;
  std::unique_ptr<IScheduler> m_scheduler;
  TPtrArray<uint32_t> m_comPorts;
  std::unique_ptr<IUserModule> m_userModule;
  std::unique_ptr<IOperatorModule> m_operatorModule;
  std::unique_ptr<IObjectModule> m_objectModule;
  std::unique_ptr<ISettingsModule> m_settingsModule;
  std::unique_ptr<IReportModule> m_reportModule;
  // The log destinations, the fan-out with the log semaphore, and the syslog server.
  TCoreLog m_systemLog{*this, m_factory, MakeRootPath("logs/")};
  std::unique_ptr<IXmlCommandPort> m_xmlCommandPort;
  // What the open XML command port was made with: a stored change of any of them makes it
  // again. Guarded by m_xmlServerMutex, which also keeps two stores of the settings page from
  // opening and closing the port at once.
  std::mutex m_xmlServerMutex;
  uint32_t m_xmlOpenPort = 0;
  TString m_xmlOpenKey;
  TString m_xmlOpenHosts;
  std::unique_ptr<platform::Thread> m_tickThread;
  // The seven list locks, ranked in the global order with the log semaphore; taken through
  // TListLocks only.
  TListLocks::TSet m_listLocks{m_systemLog.GetLog().GetSemaphore()};
  // The stores and the operations over several of them, over m_listLocks; before every part
  // that reaches into them (the alarm road, the report runs, the import, the scans), so it
  // goes after them. Made in the constructor, where TModel is complete.
  std::unique_ptr<TModel> m_model;
  // The alarm road; it keeps references to the lock set and the factory only.
  TAlarmRoad m_alarmRoad{*this, m_listLocks, m_factory};
  std::atomic<bool> m_running{true};
  std::unique_ptr<IActionThread> m_actionThread;
  std::atomic<int32_t> m_previousStartOffset{0};
  int64_t m_startTime = 0;
  TWebServerSlot m_webServerSlot{*this, m_factory};
  std::unique_ptr<IMibTree> m_mibTree;
  std::unique_ptr<IBitmapFont> m_bitmapFont;
  std::unique_ptr<ITaskManager> m_taskManager;
  std::unique_ptr<ISnmpManager> m_snmpManager;
  std::unique_ptr<IPerfDataReader> m_perfDataReader;

  // Before m_threads and the test road's workers: a test gives its copy back before its
  // thread lets go of its ticket. The road is handed it by reference, since the registry must
  // sit between the two.
  TWorkingCopies m_workingCopies;
  TThreadRegistry m_threads;
  bool m_shutDown = false;
  // After m_threads: a test's thread parks in the road's workers once its ticket is released.
  // Its due times are shared with the agents, which may outlive the manager.
  std::unique_ptr<TTestRoad> m_testRoad;
  TOutageMemory m_outageMemory;  // the tick's
  TReportRuns m_reportRuns{*this, m_factory, m_listLocks, m_threads};
  TObjectImport m_objectImport{*this, m_listLocks};
  TAutoScan m_autoScan{*this, m_listLocks};
  std::unique_ptr<TCLCmd> m_commandInterface = std::make_unique<TCLCmd>(*this);
};

}  // namespace ov
