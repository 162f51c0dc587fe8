// The central manager: the one object that owns everything that lives as long as the server
// runs (settings, locks, log semaphore, the subsystems' long-lived parts and the three
// long-running threads). The service host creates it, starts it and shuts it down; agents and
// object records reach it through their context (IAgentContext), the rest through the
// reference they were made with. The flags are atomic; the settings texts are read and
// written as the code that owns each of them says (load and save run while nothing else does).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/IActionThread.h"
#include "core/IAgentContext.h"
#include "core/IBitmapFont.h"
#include "core/IHttpServer.h"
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
#include "core/ISyslogServer.h"
#include "core/ITaskManager.h"
#include "core/ITipList.h"
#include "core/IUserModule.h"
#include "core/IXmlCommandPort.h"
#include "core/TAgentDueTimes.h"
#include "core/TCLCmd.h"
#include "core/TDependencyTree.h"
#include "core/TInitSettings.h"
#include "core/TListLocks.h"
#include "core/TLogFanOut.h"
#include "core/TNetwork.h"
#include "core/TNotificationInput.h"
#include "core/TObjectStore.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TReportRunList.h"
#include "core/TReportRunSettings.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestWorkers.h"
#include "core/TThreadRegistry.h"
#include "core/TWorkingCopies.h"
#include "foundation/TDataFileBlock.h"
#include "foundation/TKeyValueFile.h"
#include "foundation/TLanguage.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TActionJob.h"
#include "model/TAlarmActionList.h"
#include "model/TReport.h"
#include "model/TReportColorScheme.h"
#include "model/TReportTemplate.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

namespace ov {

class CTestThread;
class TCoreFactory;
class TDependencyTree;
class TTavrixObject;
class TTavrixLogODBC;
class TTavrixSyslogClient;
class TTavrixPlugin;
class TTemplateParams;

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

  bool StartWebServer();
  // Stops the web server when one exists and keeps it, so StartWebServer can start it again.
  bool StopWebServer();
  void StartTrapCollector();
  void StopTrapCollector();

  // A system message for every switched-on log destination, under the log semaphore (waited
  // for without limit).
  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  // Once per key for the life of the manager.
  void LogSystemMessageOnce(const TString& key, const TString& text) override;
  // Logs, as a system message, the exception a catch-all handler swallows: where it was caught
  // and what was caught. Call only inside a catch block.
  void LogCaughtException(const char* where);
  // An agent message (network, object and agent texts collected by the caller). The model's
  // LogAgentMessage(object, agent, text) collects them, looking the object's network up under
  // the objects lock (reader, 9000 ms; empty name on time-out) before this takes the log
  // semaphore: see the lock order in src/core/README.md.
  void LogAgentMessage(const TLogFanOut::TAgentSource& source, const TString& text);
  // REQUIRES: set before Resume. Receives a copy of every system message (tests, console run).
  void SetLogObserver(std::function<void(const TString&, uint32_t)> observer);
  // Appends the recent log lines the operator may see (operatorId 0: all of them); kind 0 any,
  // 1 system, 2 agent. Nothing when a lock is not had within 9000 ms.
  void GetLogEntries(TXmlSystemLog::TEntryList& list, uint32_t operatorId, int32_t kind);
  // Prepares the event-log source and the ODBC table when they are switched on (start-up).
  void StartLogTargets() { m_log.StartLogTargets(); }
  // A settings store's preparations of the event-log source and the ODBC table it switched
  // on (see TLogFanOut::PrepareEventLog); the ODBC failure goes to the system log. The
  // switches are the caller's. Call without any list lock held.
  bool PrepareEventLog() { return m_log.PrepareEventLog(); }
  bool PrepareOdbcLog();
  // Starts, restarts or stops the syslog server thread, and opens or closes the XML command
  // port, to match their settings.
  void UpdateSyslogServer();
  void UpdateXmlServer();
  // Writes the XML system log's queued lines: at the interval (tick), or at once (force).
  void FlushLog(bool force) { m_log.Flush(force); }
  // The log destinations' switches and the XML system log.
  TLogFanOut& GetLog() { return m_log; }

  // ODBC log table: its settings for the settings page (null when the factory made another
  // kind or none).
  TTavrixLogODBC* GetOdbcLog();
  // Syslog host: its host and port for the settings page (null when the factory made another
  // kind or none).
  TTavrixSyslogClient* GetSyslogClient();

  // SRVSYSLOG_FL, SRVSYSLOG_PR, SRVSYSLOG_TTL; SRVXML_FLAG, SRVXML_PORT. They take effect with
  // UpdateSyslogServer and UpdateXmlServer.
  bool IsSyslogServerOn() const { return m_syslogServerOn.load(); }
  void SetSyslogServerSettings(bool on, uint32_t port, uint32_t timeToLive);
  uint32_t GetSyslogServerPort() const { return m_syslogServerPort.load(); }
  uint32_t GetSyslogServerTimeToLive() const { return m_syslogServerTimeToLive.load(); }
  bool IsXmlCommandPortOn() const { return m_xmlCommandPortOn.load(); }
  uint32_t GetXmlCommandPortNumber() const { return m_xmlCommandPortNumber.load(); }
  void SetXmlCommandPortSettings(bool on, uint32_t port);
  // SRVXML_KEY: the message key both servers share (12 decimal digits; a secret, never
  // logged or shown). SRVXML_HOSTS: the addresses the XML command port admits, dotted IPv4
  // addresses separated by commas (empty: every address). Both are read when the port opens.
  TString GetXmlCommandPortKey() const override;
  void SetXmlCommandPortKey(const TString& key);
  TString GetXmlCommandPortHosts() const;
  void SetXmlCommandPortHosts(const TString& hosts);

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

  // The settings the action jobs' builders and executors read on their own threads while a
  // settings page may change them: MISC_SMTP_DEF, MISC_SMTP_2, MISC_MAIL_RET, MISC_GSMPORTS,
  // MISC_GSMPIN, PG_METHOD (1 poll directory, 2 mail), PG_POLLDIR, PG_HOST. Copies taken under
  // the settings texts' mutex (as the Telnet texts); the settings load goes through them too.
  TString GetPrimarySmtpServer() const;
  void SetPrimarySmtpServer(const TString& server);
  TString GetSecondarySmtpServer() const;
  void SetSecondarySmtpServer(const TString& server);
  TString GetMailReturnAddress() const;
  void SetMailReturnAddress(const TString& address);
  TString GetGsmPort() const;
  void SetGsmPort(const TString& port);
  TString GetGsmPin() const;
  void SetGsmPin(const TString& pin);
  uint32_t GetPageGateMethod() const;
  void SetPageGateMethod(uint32_t method);
  TString GetPageGatePollDirectory() const;
  void SetPageGatePollDirectory(const TString& folder);
  TString GetPageGateHost() const;
  void SetPageGateHost(const TString& host);
  // DEF_PROXYA under the same mutex; DEF_PROXYP.
  TString GetProxyAddress() const;
  void SetProxyAddress(const TString& address);
  uint32_t GetProxyPort() const { return m_proxyPort.load(); }
  void SetProxyPort(uint32_t port) { m_proxyPort.store(port); }
  // The default message texts and subjects of alarm, restart and acknowledge mails
  // (MISC_ERROR_F, MISC_RESTART_F, MISC_ACK_F, MISC_ERROR_HF, MISC_RESTART_HF, MISC_ACK_HF):
  // the alarm road reads them on its own threads, under the same mutex.
  TString GetAlarmText() const;
  void SetAlarmText(const TString& text);
  TString GetRestartText() const;
  void SetRestartText(const TString& text);
  TString GetAcknowledgeText() const;
  void SetAcknowledgeText(const TString& text);
  TString GetAlarmSubject() const;
  void SetAlarmSubject(const TString& text);
  TString GetRestartSubject() const;
  void SetRestartSubject(const TString& text);
  TString GetAcknowledgeSubject() const;
  void SetAcknowledgeSubject(const TString& text);
  void SetServiceProviderContact(const TString& contact) { m_serviceProviderContact = contact; }

  // MISC_TI_DEF, MISC_AD_DEF, MISC_AG_DEF: the defaults of a new agent.
  uint32_t GetDefaultTestInterval() const override { return m_defaultTestInterval.load(); }
  uint32_t GetDefaultAlarmDelay() const override { return m_defaultAlarmDelay.load(); }
  uint32_t GetDefaultAlarmGeneration() const override { return m_defaultAlarmGeneration.load(); }
  void SetDefaultTestInterval(uint32_t seconds) { m_defaultTestInterval.store(seconds); }
  void SetDefaultAlarmDelay(uint32_t seconds) { m_defaultAlarmDelay.store(seconds); }
  void SetDefaultAlarmGeneration(uint32_t count) { m_defaultAlarmGeneration.store(count); }
  // Seconds (0 to 19, never the previous value) by which an added agent's first test is put
  // off, so that agents loaded together are not all tested in the same tick. Thread-safe.
  int32_t NextStartOffset() override;
  TAgentDueTimes* GetAgentDueTimes() override { return m_dueTimes.Get(); }

  // Asks the update host for a newer version through the default proxy (see TVersionCheck);
  // runs in the caller's thread, bounded by the HTTP client's time-outs.
  bool CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                          TString& releaseNoteLink, bool& failed);
  // The start's version check: when an update host is set and the settings were loaded, one
  // request and one system message with the outcome; nothing at all otherwise.
  void CheckVersionAtStart(bool settingsLoaded);

  // ---- Action lists, reports and report templates (TTavrixCoreActions.cpp,
  // TTavrixCoreReports.cpp) ----
  // The caller holds the action-lists lock (action lists) or the reports lock (reports and
  // templates): as a reader to find, as a writer to add or delete. A bare pointer is borrowed
  // (valid while the lock is held); a TRefPtr carries a reference for the caller.
  // Appends the list keeping its id; the first list added to an empty list becomes the default.
  void AddActionList(const TRefPtr<TAlarmActionList>& list);
  // Appends a list read from the settings: its id kept, the stored default id left alone.
  void AddLoadedActionList(const TRefPtr<TAlarmActionList>& list);
  TAlarmActionList* FindActionList(uint32_t id) const;
  int GetActionListCount() const { return m_actionLists.GetCount(); }
  // Null out of range.
  TAlarmActionList* GetActionList(int index) const;
  // The default list; the first list when the default id is 0xFFFFFFFF or names no list;
  // null when there are none.
  TAlarmActionList* GetDefaultActionList() const;
  // Logs "Action list %s deleted", removes the list and repairs the references to it
  // (ValidateAlarmActions). Caller: action-lists and objects locks as a writer.
  void DeleteActionList(uint32_t id);
  // TAVRIX_LIST_DEF.
  uint32_t GetDefaultActionListId() const { return static_cast<uint32_t>(m_defaultActionListId); }
  void SetDefaultActionListId(uint32_t id) { m_defaultActionListId = static_cast<int32_t>(id); }
  // Hands the job to the action thread's queue; when the queue refuses it (or there is no
  // action thread) logs "Can not add an alarm action" and the job is destroyed unrun.
  void QueueActionJob(std::unique_ptr<TActionJob> job);

  // Gives the report a new id when asked and appends it; true.
  bool AddReport(const TRefPtr<TReport>& report, bool assignNewId);
  TRefPtr<TReport> FindReport(uint32_t id) const;
  // Null out of range.
  TRefPtr<TReport> GetReport(int index) const;
  int GetReportCount() const { return m_reports.GetCount(); }
  // Removes the report only.
  void DeleteReport(uint32_t id);
  // Appends every report with a graph input of the agent, each once.
  void GetReportsUsingAgent(uint32_t agentId, TPtrArray<TRefPtr<TReport>>& reports) const;
  // Removes every graph input of the agent from every report.
  void RemoveAgentFromReports(uint32_t agentId);
  // Gives the template a new id and appends it; the first one becomes the default. True.
  bool AddReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate);
  // Appends a template read from the settings: its id kept, the stored default id left alone.
  void AddLoadedReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate);
  TRefPtr<TReportTemplate> FindReportTemplate(uint32_t id) const;
  // Null out of range.
  TRefPtr<TReportTemplate> GetReportTemplate(int index) const;
  int GetReportTemplateCount() const { return m_reportTemplates.GetCount(); }
  // Removes the template, then runs ValidateReportTemplates (a default template exists again,
  // reports of a missing template get the default).
  void DeleteReportTemplate(uint32_t id);
  // The default template; the first one when the default id names none; null when there are
  // none.
  TRefPtr<TReportTemplate> GetDefaultReportTemplate() const;
  // REPORTT_DID.
  uint32_t GetDefaultReportTemplateId() const {
    return static_cast<uint32_t>(m_defaultReportTemplateId);
  }
  void SetDefaultReportTemplateId(uint32_t id) {
    m_defaultReportTemplateId = static_cast<int32_t>(id);
  }
  // The colours of the template's reports: its own scheme (scheme id 99) or the built-in one of
  // its scheme id; false when there is no such scheme.
  static bool GetReportColors(const TReportTemplate& reportTemplate, TReportColorScheme& colors);

  // Repairs after start-up and deletes: a default action list exists; objects and agents name
  // only existing lists (an object without one gets GetDefaultActionList's). Caller: action-lists and objects locks as a writer; takes each
  // object's own lock (writer, 9000 ms; an object whose lock is not had is left as it is).
  void ValidateAlarmActions();
  // A default report template exists; reports name an existing template (the default one, or
  // the first when the default is gone); graph inputs carry their agent's object id. Caller: reports lock as a writer; takes the objects lock as a
  // reader (9000 ms) for the inputs.
  void ValidateReportTemplates();

  // The Telnet sessions' texts (MISC_TNETLP, MISC_TNETPP, MISC_TNETCP: comma-separated
  // prompts; MISC_TNETES: exit commands separated by "," or ";"). Copies taken under a small
  // mutex of their own, so a session on a test thread reads them while the settings page
  // changes them, without a list lock.
  TString GetTelnetLoginPrompts() const;
  TString GetTelnetPasswordPrompts() const;
  TString GetTelnetCommandPrompts() const;
  TString GetTelnetExitCommands() const;
  void SetTelnetLoginPrompts(const TString& prompts);
  void SetTelnetPasswordPrompts(const TString& prompts);
  void SetTelnetCommandPrompts(const TString& prompts);
  void SetTelnetExitCommands(const TString& commands);

  // The user-visible texts (resource.lng in the root folder, language "ENG"); read-only once
  // the manager is built.
  const TLanguage& GetLanguage() const { return m_language; }
  // Language text `number` ("Resource string not found" when there is none).
  const char* GetLanguageString(uint32_t number) const override {
    return m_language.GetString(number);
  }

  // The parts of the other subsystems; null for a part the factory does not make.
  TCoreFactory& GetFactory() const { return m_factory; }
  // The list locks, for tests that hold one from another thread; the manager's own code takes
  // them through TListLocks, in the order it keeps: operators, operator groups, action lists,
  // dependency trees, objects, scheduler, (log semaphore,) reports.
  TReadWriteLock& GetOperatorGroupLock() { return m_listLocks.Get(TListLocks::kOperatorGroups); }
  TReadWriteLock& GetOperatorLock() { return m_listLocks.Get(TListLocks::kOperators); }
  TReadWriteLock& GetActionListLock() { return m_listLocks.Get(TListLocks::kActionLists); }
  TReadWriteLock& GetDependencyTreeLock() { return m_listLocks.Get(TListLocks::kDependencyTrees); }
  TReadWriteLock& GetSchedulerLock() { return m_listLocks.Get(TListLocks::kScheduler); }
  TReadWriteLock& GetReportLock() { return m_listLocks.Get(TListLocks::kReports); }
  // The set every TListLocks guard of this manager takes its locks from.
  TListLocks::TSet& GetListLocks() { return m_listLocks; }
  platform::Semaphore& GetLogSemaphore() { return m_log.GetSemaphore(); }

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
  IHttpServer* GetWebServer() const { return m_webServer.get(); }
  // Leaves a notice for an operator's live session through the web server. Threads that end
  // on their own (report runs) call the web server only through the manager: the shutdown
  // deletes the server before it waits for them, and after that this does nothing.
  void AddUserPage(const TString& text, const TString& page, const TString& operatorName,
                   const TString& title);
  // The report runs' files and pages, through the web server under the same rule: false (and
  // nothing done) once the server is gone. Without a server a page is rendered without
  // includes.
  bool StoreUserFile(const TString& path, const std::vector<uint8_t>& data);
  bool PublishDiskFile(const TString& webPath, const TString& diskPath);
  void RenderTemplate(const TString& text, const TTemplateParams& params, TString& output);

  // ---- Operators and operator groups (TTavrixCoreOperators.cpp) ----
  // Unless an operation says it takes its locks itself, the caller holds the operators lock
  // (operator operations) or the operator-groups lock (group operations): as a reader to find,
  // as a writer to add or delete. Pointers returned are borrowed: valid while the caller holds
  // that lock. Logins and names are compared exactly, case-sensitively; finds return the
  // first match in list order.
  // A new operator: false when an operator with the same login exists; otherwise it gets a
  // new id and is appended (reference taken).
  bool AddOperator(TOperator* op);
  // An operator read from the settings file, appended with its stored id.
  void AddLoadedOperator(TOperator* op);
  TOperator* FindOperator(uint32_t id) const;
  TOperator* FindOperatorByName(const char* login) const;
  // The operator with that login whose password is `password` (checked against its hash).
  TOperator* FindOperatorByLogin(const char* login, const char* password) const;
  int GetOperatorCount() const { return m_operators.GetCount(); }
  // REQUIRES: 0 <= index < GetOperatorCount().
  TOperator* GetOperator(int index) const { return m_operators[index].Get(); }
  void GetOperatorIds(TPtrArray<uint32_t>& ids) const;
  // Operators whose rights have at least one bit of the mask.
  int CountOperatorsWithRights(uint32_t mask) const;
  // REQUIRES: the operators and the operator-groups lock held as a writer, the objects and
  // dependency-trees locks not held. Removes the operator from the list, from every group and
  // from the scheduler's schedules and events, then validates the groups.
  void DeleteOperator(uint32_t id);
  // Quick-login key: makes a new access key for the operator (operators lock as a writer,
  // 9000 ms) and marks the settings as changed; key gets the key, the only time it can be
  // shown. False (key empty) for an unknown operator or a lock not had.
  bool MakeOperatorQuickLoginKey(uint32_t operatorId, TString& key);

  // A new group: gets a new id and is appended (reference taken).
  bool AddOperatorGroup(TOperatorGroup* group);
  // A group read from the settings file, appended with its stored id.
  void AddLoadedOperatorGroup(TOperatorGroup* group);
  TOperatorGroup* FindOperatorGroup(uint32_t id) const;
  TOperatorGroup* FindOperatorGroupByName(const char* name) const;
  int GetOperatorGroupCount() const { return m_operatorGroups.GetCount(); }
  // REQUIRES: 0 <= index < GetOperatorGroupCount().
  TOperatorGroup* GetOperatorGroup(int index) const { return m_operatorGroups[index].Get(); }
  void GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const;
  // Appends the id of every group that holds the operator.
  void GetOperatorGroupIdsOfOperator(TPtrArray<uint32_t>& ids, uint32_t operatorId) const;
  // The n-th group (from 0, in list order) that holds the operator; null after the last.
  TOperatorGroup* GetOperatorGroupOfOperator(uint32_t operatorId, int n) const;
  // TAVRIX_OP_DEF (0xFFFFFFFF while there is none).
  void SetDefaultOperatorGroupId(uint32_t id) { m_defaultOperatorGroupId = static_cast<int32_t>(id); }
  uint32_t GetDefaultOperatorGroupId() const {
    return static_cast<uint32_t>(m_defaultOperatorGroupId);
  }
  // REQUIRES: the operator-groups lock held as a writer, the objects and dependency-trees
  // locks not held. Removes the group, clears it from the scheduler's events and validates
  // the groups (a new default group and administrator when the default group went).
  void DeleteOperatorGroup(uint32_t id);
  // REQUIRES: the operator-groups lock held as a writer, the operators lock not held.
  // Creates the group "Admin" with the default administrator (login and password from
  // jelm.dat, else "Admin" and the init.cfg setting admin_password) and makes it the default
  // group. Takes the operators lock (writer, 9000 ms); nothing happens without it.
  void CreateDefaultAdministrator();
  // REQUIRES: the operator-groups and objects locks held as a writer, the dependency-trees
  // lock held, the operators lock not held (start-up). Makes sure the default group exists
  // and that every object names an existing group.
  void ValidateGroup();
  // With the settings version "1.0": rewrites every operator's rights mask to the current
  // set of bits. REQUIRES: the operators lock held as a writer.
  void UpgradeOperatorRights(const TString& settingsVersion);
  // ---- Access questions of the web server; each takes its own locks (readers, 9000 ms
  // each, one after the other: objects, operators, operator groups) and answers false when
  // one is not had. REQUIRES: the caller holds none of those locks.
  // True when a group that holds the operator with this login is the group of the agent's
  // object.
  bool UserMayAccessAgent(uint32_t agentId, const char* login);
  // True when the operator with this login and the operator with the id are members of one
  // group; false when either is missing.
  bool OperatorsShareGroup(const char* login, uint32_t operatorId);
  // Appends (referenced) every agent of every object whose group holds the operator, objects
  // in list order; an object whose own lock is not had within 9000 ms is left out. False when
  // a list lock is not had or the operator does not exist.
  bool GetAgentsOfOperator(const char* login, TPtrArray<TRefPtr<TTavrixPlugin>>& agents);
  // Appends (referenced) the operator with this login, then, for every group that holds it,
  // every other member of that group (once per shared group). False when a list lock is not
  // had or the operator does not exist.
  bool GetOperatorsSharingGroups(const char* login, TPtrArray<TRefPtr<TOperator>>& operators);

  // The file whose keys "user" and "pass" name the first administrator.
  static constexpr const char* kFirstAdminFile = "jelm.dat";

  // ---- The test road: tick, test threads, dependency threads and administration ----
  // The clock of the tick, the tests, the dependency threads and the system log's time stamps
  // and flushes (tests hand in a fake one).
  // REQUIRES: set before anything runs; the clock outlives the manager.
  void SetClock(const platform::Clock& clock) {
    m_clock = &clock;
    m_log.GetXmlLog().SetClock(clock);
  }
  const platform::Clock& GetClock() const override { return *m_clock; }
  // Seconds since 1970 on that clock.
  int64_t NowSeconds() const;
  // Due: scheduled (last test time not 0) and more seconds than its interval since its last
  // test; the interval is the alarm delay while a non-direct agent has reached its alarm
  // generation. REQUIRES: the agent's lock is held.
  bool IsAgentDue(const TTavrixPlugin& agent) const;
  // The same at the time `now` (seconds since 1970). REQUIRES: the agent's lock is held.
  static bool IsAgentDue(const TTavrixPlugin& agent, int64_t now);
  // A test thread for the agent (for a dependency tree's test: with the tree, whose alarm
  // count may then apply), recorded as its test thread and still suspended; null (and
  // nothing recorded) once the shutdown has begun. REQUIRES: the agent's write lock is held.
  CTestThread* CreateTestThread(TTavrixPlugin& agent, TDependencyTree* tree = nullptr);
  // CreateTestThread and start it; when it cannot start the agent is left without a test
  // thread and the result is null. REQUIRES: the agent's write lock is held.
  CTestThread* StartTestThread(TTavrixPlugin& agent, TDependencyTree* tree = nullptr);
  // Gives the agent's running test up (see CTestThread::Abandon) and forgets it as the
  // agent's test thread. REQUIRES: the agent's write lock is held.
  void AbandonTestThread(TTavrixPlugin& agent);
  // Abandoned tests that have not returned yet. The shutdown does not wait for them; the
  // process then ends without destroying the model under them.
  int GetAbandonedThreadCount() const { return m_abandonedThreads.GetCount(); }
  // The threads that run the tests.
  TTestWorkers& GetTestWorkers() { return m_testWorkers; }
  // The copies the tests run on, kept between tests.
  TWorkingCopies& GetWorkingCopies() { return m_workingCopies; }
  bool WaitForAbandonedThreads(std::chrono::milliseconds timeout) {
    return m_abandonedThreads.WaitUntilEmpty(timeout);
  }
  // The failure count against which a test counts: the tree's alarm count when the test runs
  // for a tree that uses it, else the agent's alarm generation.
  uint32_t GetAlarmGeneration(const TTavrixPlugin& agent,
                              const TDependencyTree* tree = nullptr) const;

  // One tick (the tick thread calls it every 5 s): flushes the system log, gives the
  // service-provider report and the dependency threads their turn, starts a test for every
  // due agent of the objects outside inactive networks, runs the scheduler, then the delayed
  // save and the periodic backup. Lock time-outs skip work silently until the next tick.
  void Tick();
  // The test pass over one object: skipped when inactive or in maintenance; agents tested by
  // a dependency tree or only by scheduled events are left out.
  void TestObjectAgents(TTavrixObject& object);
  // Starts a test of the agent when it is active and due and no test runs (or the running one
  // has hung for a day, and is then replaced). REQUIRES: no lock is held.
  void TestAgentIfDue(TTavrixPlugin& agent);
  // An immediate test of one agent, asked for by a scheduled event: false when the objects
  // lock is not had, the object or the agent is missing, the agent is inactive or testing is
  // disabled; true otherwise, also when a test already runs.
  bool TriggerAgentTest(uint32_t objectId, uint32_t agentId);
  // A dependency thread for every tree that has none (the start-up and every tick).
  void StartDependencyThreads();
  // Stops every tree's thread and waits for it (the shutdown only, once the manager no
  // longer runs), then for the threads of deleted trees.
  void StopDependencyThreads();
  // A thread of a deleted tree hands itself over here when it ends; the next
  // StartDependencyThreads or the shutdown joins it.
  void KeepEndedThread(std::shared_ptr<platform::Thread> thread);

  // The weekly report to the service provider (every tick; it keeps its own 7-day timer).
  // Switched on by init.cfg: service_provider_report=1 and service_provider_recipient=<mail>.
  void ServiceProviderReport();
  static constexpr int64_t kServiceProviderReportInterval = 604800;
  // TAVRIX_SPN, TAVRIX_SPT.
  void SetServiceProviderName(const TString& name) { m_serviceProviderCompany = name; }
  TString GetServiceProviderName() const { return m_serviceProviderCompany; }
  // A service-provider installation: its reports carry the company's name.
  bool IsServiceProviderOn() const { return m_serviceProviderOn; }
  void SetServiceProviderOn(bool on) { m_serviceProviderOn = on; }
  int64_t GetLastServiceProviderReport() const { return m_lastServiceProviderReport; }
  void SetLastServiceProviderReport(int64_t time) { m_lastServiceProviderReport = time; }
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

  // ---- The alarm road: escalation, action runner, notification texts and acknowledgement
  // (TTavrixCoreAlarms.cpp, TTavrixCoreNotify.cpp, TTavrixCoreAcknowledge.cpp) ----
  // The alarm step: the actions at the agent's alarm level of its alarm list (else its
  // object's, else the default list), then the level moves on (to 1 after a list reset).
  // REQUIRES: the agent's write lock held; takes the action-lists lock (writer, no limit).
  void RunAlarmActions(TTavrixPlugin& agent);
  // The restart step: every action of the agent's (else its object's) restart list but list
  // resets. REQUIRES: as RunAlarmActions.
  void RunRestartActions(TTavrixPlugin& agent);
  // One action of an alarm (alarm true) or restart list becomes one job for the action thread.
  // REQUIRES: the agent's write lock and the action-lists lock held.
  void ExecuteAlarmAction(TTavrixPlugin& agent, TAlarmAction& action, bool alarm);
  // Recipient channels of CollectRecipients and GetOperatorAddresses.
  static constexpr uint32_t kChannelMail = 1;
  static constexpr uint32_t kChannelSms = 2;
  static constexpr uint32_t kChannelPageGate = 3;
  // The recipients of a notifying action out of the group: operators on duty (onDuty) or all
  // of them (wholeGroup), substitutes in their place, the extra recipient; when nobody results
  // the manager, or the whole group when the manager does not exist. REQUIRES: the operators
  // and operator-groups locks held; takes the scheduler lock (reader, 9000 ms) once for onDuty.
  void CollectRecipients(const TOperatorGroup& group, const TAlarmAction& action,
                         TPtrArray<TMailRecipient>& recipients, bool onDuty, bool wholeGroup,
                         bool extraRecipient, uint32_t channel);
  // Appends the operator's addresses of the channel: mail addresses, SMS numbers, or the one
  // PageGate id (also when empty).
  static void GetOperatorAddresses(const TOperator& op, uint32_t channel,
                                   TPtrArray<TString>& addresses);
  // The text of %X: per dependency tree holding the agent, its name and the chain of agents
  // from the root down to the agent with their states. REQUIRES: the dependency-trees and
  // objects locks held (reader).
  TString BuildDependencyTreeNote(uint32_t agentId);
  // Expands the template for the agent into output (nothing at all without an agent): %T time,
  // %G charts, %I customer, %C result, %P operator, %O object, %N network, %S description,
  // %D address, %A agent, %L distribution list, %X tree note, %U operators on duty, %E2 latest
  // error, %E latest error with time. Values are inserted once and never expanded again, made
  // safe by the input's encoding; in an HTML body every value is HTML-escaped with <br> for
  // its line breaks. True when the text was wrapped as an HTML body.
  // REQUIRES: the agent's lock held; takes the scheduler lock (reader, 9000 ms) and, unless
  // the input says the caller holds it, the operators lock (reader, 9000 ms).
  bool NotificationBuilder(TTavrixPlugin* agent, const TString& templateText,
                           const TNotificationInput& input, TString& output);
  // The acknowledge notices: every operator of the agent's acknowledge group (else the
  // object's group) but the acknowledging one gets the message by each chosen channel
  // (kAcknowledgeMail, kAcknowledgeSms, kAcknowledgePageGate), one job per operator and channel.
  // Takes the operators, operator-groups and action-lists locks (writers, 9000 ms each);
  // "Failed to access all required locks, DispatchMessage failed" when one is not had.
  // REQUIRES: the objects lock (reader) and the agent's lock held; none of those three.
  void DispatchMessage(TTavrixObject& object, TTavrixPlugin& agent, const TString& message,
                       const TString& userName, uint32_t channels);
  static constexpr uint32_t kAcknowledgeMail = 0x01;
  static constexpr uint32_t kAcknowledgeSms = 0x02;
  static constexpr uint32_t kAcknowledgePageGate = 0x04;
  // The acknowledgement of an operator: under the objects lock, the object's lock (readers)
  // and the agent's lock (writer), 9000 ms each, ends the agent's alarm (inactive, Ok, counts
  // 0, level 1, last alarm time 0), logs "Alarm for agent %s acknowledged by user %s" and sends
  // the notices, and marks the settings as changed so that the agent stays off after a
  // restart. False with the reason in `error` (the lock text, "Object has been deleted",
  // "Agent has been deleted") when a lock is not had or the object or agent does not exist.
  bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& userName,
                        const TString& message, uint32_t channels, TString& error);
  static constexpr const char* kLockedText =
      "This function is currently locked by another user. Try again in a few moments";
  // The text the acknowledge form shows: MISC_ACK_F expanded as a subject in short form with
  // the operator's login as %P. REQUIRES: the agent's lock held, the operators lock not held.
  TString BuildAcknowledgeText(TTavrixPlugin& agent, const TString& userName);

 private:
  // AgentStateChanged's work for an active agent.
  void RunAlarmRoad(TTavrixPlugin& agent, uint32_t previousStatus);
  // The agent's owning object; null for an agent outside the model (probes, tests).
  static TRefPtr<TTavrixObject> OwningObject(const TTavrixPlugin& agent);
  // The operators on duty now, one line each with phone and cellular numbers.
  TString BuildOnDutyText(bool operatorsLockHeld);
  // Appends the operator (login name, trimmed addresses of the channel) when it has any.
  static bool AddOperatorRecipient(const TOperator& op, uint32_t channel,
                                   TPtrArray<TMailRecipient>& recipients);
  // The agent's charts (one PNG per displayed statistics value, 747 x 120, axis labels) as
  // inline parts appended to attachments; returns their image tags.
  TString AppendChartParts(TTavrixPlugin& agent, TMailPartArray& attachments);

 public:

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
  // Asks the statistics thread to store its collected values at its next check.
  void FlushStatisticsNow();
  // Keeps the first occurrence of every string, in order.
  static void RemoveDuplicateStrings(TPtrArray<TString>& strings);

 private:
  const platform::Clock* m_clock = &platform::Clock::Real();
  // Tests given up after they hung: they hold tickets here instead of m_threads.
  TThreadRegistry m_abandonedThreads;
  std::function<void(TTavrixPlugin&, uint32_t)> m_agentStateObserver;
  // The test pass's part of TestAgentIfDue: also leaves out tree and manual-test agents.
  // `now` is the pass's time for the first check (under the read lock); the check again
  // under the write lock reads the clock itself.
  void TestAgentIfDue(TTavrixPlugin& agent, bool inTestPass, int64_t now);
  void TestObjectAgents(TTavrixObject& object, int64_t now);
  // The test pass over the agents whose due time has come, of the objects in `objects`
  // (those outside inactive networks); an object is looked at only when one of its agents is
  // due.
  void TestDueAgents(const TPtrArray<TRefPtr<TTavrixObject>>& objects, int64_t now);
  // The object's own part of the pass: active and not in maintenance.
  bool IsObjectInTestPass(TTavrixObject& object);
  // Replaces a test that has run for a day, or starts one when none runs. With `batch`, the
  // new test is prepared and added to it instead of started (see HandOverTests).
  // REQUIRES: the agent's write lock is held.
  void StartOrReplaceTest(TTavrixPlugin& agent, std::vector<CTestThread*>* batch = nullptr);
  // Hands the prepared tests to the workers at once and empties the batch; tests they refuse
  // (the shutdown has begun) leave their agents without a test, as a failed start does.
  // REQUIRES: no agent lock is held.
  void HandOverTests(std::vector<CTestThread*>& batch);
  void ReapEndedThreads(bool wait);
  std::mutex m_endedThreadsMutex;
  std::vector<std::shared_ptr<platform::Thread>> m_endedThreads;

 public:
  // ---- Settings file: start-up load, delayed save, backups (TTavrixCoreSettings.cpp) ----
  // Marks the settings as changed (now false; every change to the model or a setting), or
  // writes them when marked (now true; the tick, the stop and the administrator shutdown).
  // The write never leaves the root folder without a complete settings.kvd: the new file is
  // written under a temporary name, synced and renamed over the old one. A change marked
  // while a write runs stays marked. False: nothing was written (the mark stays).
  bool SaveSettings(bool now);
  // Marks the settings as changed long enough ago that the next tick writes them.
  void FlushSettings();
  // Copies settings.kvd byte for byte to `target` (written under a temporary name, synced,
  // renamed; mode 0600). lock: takes the six list locks as a reader first; stamp: the
  // periodic backup, which stamps the backup time and also writes kvdbackup/<date>-db.kvd.
  bool CopySettingsFile(const TString& target, bool lock, bool stamp);
  // The tick's part: writes when the settings are marked, the manager runs and more than
  // kSettingsSaveDelay seconds passed since the last change.
  void SaveSettingsIfDue();
  // The tick's part: the periodic backup, once more whole hours than the backup interval have
  // passed since the last one (at once when the last one lies an hour or more ahead).
  void BackupSettingsIfDue();
  bool AreSettingsChanged() const { return m_settingsChanged.load(); }
  // How long the last write held the list locks: the entries are taken in memory under them;
  // the cipher, the disk and settings.bak come after.
  std::chrono::microseconds GetLastSaveLockHold() const {
    return std::chrono::microseconds(m_lastSaveLockHold.load());
  }
  int64_t GetLastSettingsChange() const { return m_lastSettingsChange.load(); }
  int64_t GetLastBackup() const { return m_lastBackup.load(); }
  bool AreBackupsOn() const { return m_backupsOn.load(); }
  uint32_t GetBackupInterval() const { return m_backupIntervalHours.load(); }
  // MISC_BKUSE, MISC_BKINTVL, MISC_BKLAST (the settings pages; callers mark the settings).
  void SetBackupSettings(bool on, uint32_t intervalHours);
  void SetLastBackup(int64_t time) { m_lastBackup.store(time); }
  // The seconds after the last change at which the tick writes the settings.
  static constexpr int64_t kSettingsSaveDelay = 300;
  // The file names in the root folder.
  static constexpr const char* kSettingsFileName = "settings.kvd";
  static constexpr const char* kSettingsBackupName = "settings.bak";
  static constexpr const char* kSettingsPreviousName = "settings.tmp";
  static constexpr const char* kSettingsNewName = "settings.new";
  static constexpr const char* kBackupFolderName = "kvdbackup";
  // One scalar of the settings file (key, type, member); defined beside the load and save.
  struct TSettingsScalar;
  // Whether the last start read its settings whole from settings.kvd or settings.bak; false
  // after a partial or failed load (the damaged file is kept before the next save).
  bool WereSettingsLoadedWhole() const { return m_settingsLoadedWhole; }

  // ---- Dependency trees ----
  // The tree list is guarded by GetDependencyTreeLock(): the caller holds it (reading to find,
  // writing to add or delete). Trees are handed out with a reference, so a caller may keep
  // one after the lock is released.
  int GetDependencyTreeCount() const { return m_dependencyTrees.GetCount(); }
  // Null when the index is out of range.
  TRefPtr<TDependencyTree> GetDependencyTree(int index) const;
  // Appends the tree (its id is kept), holding a reference.
  void AddDependencyTree(TDependencyTree* tree);
  TRefPtr<TDependencyTree> FindDependencyTree(uint32_t id) const;
  // The first tree, in list order, that contains the agent; null when none does.
  TRefPtr<TDependencyTree> FindDependencyTreeOfAgent(uint32_t agentId) const;
  // True when a tree other than `skip` contains the agent.
  bool IsAgentInOtherDependencyTree(uint32_t agentId, const TDependencyTree* skip) const;
  // Writes the block of every tree in list order (the trees lock held).
  void SaveDependencyTrees(TDataFile& file) const;
  // The trees lock and the objects lock held for writing. Clears the in-tree flag of every
  // agent of the tree (also of one that another tree holds too), logs "Dependency tree %s
  // deleted", asks the tree's thread to end and removes the tree. Nothing when no tree has
  // the id.
  void DeleteDependencyTree(uint32_t id);
  // The trees lock and the objects lock held for writing. A node whose agent no longer exists
  // gets agent id 0; every other node's agent is marked as tested by a tree and the node
  // learns its object; an agent held by several trees stays only in the first of them in
  // list order ("Removed duplicate agent in dependency tree %s" for each tree it leaves).
  void ValidateDependencyTrees();
  // Takes the scheduler, operator-groups, operators and objects locks (writers, 9000 ms each,
  // nothing when one is not had): the scheduler drops ids of records that no longer exist,
  // and the agent named by every scheduled agent-test event is left to the scheduler.
  void ValidateScheduledTests();

  // ---- Networks, objects and agents (TTavrixCoreObjects.cpp) ----
  // The networks, the objects and the default network id live in the object store, guarded
  // by the objects lock; what follows here changes other lists too.
  TObjectStore& GetObjectStore() { return m_objectStore; }
  const TObjectStore& GetObjectStore() const { return m_objectStore; }
  // The network of that id, or null (the store's). REQUIRES: the caller holds the objects
  // lock or the object's own.
  TRefPtr<TNetwork> FindNetwork(uint32_t id) const override {
    return m_objectStore.FindNetwork(id);
  }
  // Deletes the object with its agents and every reference to them (caller: objects lock as
  // a writer). Logs "Object %s deleted".
  void RemoveObject(uint32_t id);
  // Deletes one agent of the object and its references: its nodes in the dependency trees and
  // its report inputs. Takes the dependency-trees, objects and reports locks (writers) and the
  // object's own lock, 9000 ms each; a lock not had is logged and removes nothing. False when
  // nothing was removed. REQUIRES: the caller holds none of the list locks.
  bool RemoveAgent(uint32_t objectId, uint32_t agentId);
  // An agent message about the object (agent null: about the object itself); the network name
  // is looked up under the objects lock (reader, 9000 ms) before the log semaphore is taken.
  // REQUIRES: the caller does not hold the objects lock as a writer.
  void LogAgentMessage(TTavrixObject* object, TTavrixPlugin* agent, const TString& text) override;
  // Start-up: the stored statistics series get the gap, stop and start markers of a restart.
  // Takes the objects lock and each object's lock (readers, 9000 ms) itself.
  void MarkStatisticsRestart();

  // ---- Settings the web server reads (TTavrixCoreWeb.cpp) ----
  // Copies taken under a lock of their own, so the connection threads may read them while a
  // settings page changes them.
  TString GetLoginText() const;  // MISC_LOGINTXT: the notice of the login page
  void SetLoginText(const TString& text);
  TString GetIpFilter() const;   // MISC_IPFILTER: the web client filter's address ranges
  void SetIpFilter(const TString& filter);
  // MISC_HTTPREFR: the page refresh delay in seconds.
  uint32_t GetPageRefreshDelay() const { return m_pageRefresh.load(); }
  void SetPageRefreshDelay(uint32_t seconds) { m_pageRefresh.store(seconds); }

  // Default message texts of the alarm road, used when the settings hold none.
  // The version the start message names, and the number of the start message in the
  // language texts.
  static constexpr const char* kProgramVersion = "2.1";
  static constexpr uint32_t kStartMessageText = 129;

  static constexpr const char* kDefaultAlarmText =
      "Object: %O (%D)\nAgent: %A\n\nLast error message:\n%E\n\n%X\nDistribution list:\n%L\n";
  static constexpr const char* kDefaultRestartText =
      "Object: %O (%D)\nAgent: %A\n\nThe agent has restarted and is now in ok status\n\n%C\n\n"
      "Distribution list:\n%L\n";
  static constexpr const char* kDefaultAcknowledgeText =
      "Operator: %P has acknowledged alarm for Agent: %A on Object: %O (%D)\n\n";
  static constexpr const char* kDefaultAlarmSubject = "OVT - Alarm - %O - %A";
  static constexpr const char* kDefaultRestartSubject = "OVT - Restart - %O - %A";
  static constexpr const char* kDefaultAcknowledgeSubject = "OVT - Acknowledge alarm - %O - %A";

 private:
  // Waits for a thread to end in steps of 100 ms; after each step that timed out it sleeps
  // `pause` and, when `reportHint` is not 0, reports stop-pending with that hint.
  void WaitForThread(platform::Thread& thread, std::chrono::milliseconds pause,
                     uint32_t reportHint);
  void ResumeThread(platform::Thread* thread, const char* name);
  void ReportStopPending(uint32_t waitHintMs);
  // Sets the syslog server thread's stop event, waits for it and deletes it.
  void StopSyslogServer();
  void CreateFolders();
  // Language text 129 with the version in place of its "%s".
  TString FormatStartMessage() const;
  void PassLockBarrier();


  // ---- Settings file (TTavrixCoreSettings.cpp) ----
  struct TSettingsLoad;
  enum class TLoadOutcome { kNotOpened, kWhole, kPartial };
  std::vector<TSettingsScalar> SettingsScalars();
  // The settings part of the start: older names, font, the walk with its fall-backs. False after an
  // unexpected error (the start ends); `loaded` false when no settings file was read.
  bool LoadSettingsFile(bool& loaded);
  TLoadOutcome WalkSettings(const TString& path, TSettingsLoad& load, TString& error);
  void ReadComponentBlocks(TDataFile& data, const TString& path);
  void CommitLoadedRecords(TSettingsLoad& load);
  // Writes every entry of the settings file into `data`. REQUIRES: the six list locks held
  // as a reader.
  void WriteSettingsEntries(TDataFile& data);
  bool KeepDamagedSettings(const TString& settingsPath);
  // Writes the parts in order to `path` (created or emptied, mode 0600), each block cleared
  // with the file system first, and syncs it.
  platform::Error WriteSettingsBytes(const std::string& path,
                                     const std::vector<std::span<const uint8_t>>& parts);
  // Writes the parts to `target` under a temporary name, syncs and renames it into place.
  platform::Error WriteFileAtomically(const TString& target,
                                      const std::vector<std::span<const uint8_t>>& parts);
  void LogLanguageText(uint32_t number, const TString& first, const TString& second);
  // The start-up validation steps, each under the locks it needs (time-outs skip a step).
  void ValidateModelAtStart();
  // The stop's last write, between stopping the servers and emptying the model.
  void SaveSettingsAtStop();
  // For the stop: cancels a network scan and waits until it and every object scan have
  // ended, as they mark the settings when they end. REQUIRES: the manager no longer runs.
  void StopAutoScans();

  std::atomic<uint64_t> m_settingsChangeCount{0};
  // One write of settings.kvd or its copies at a time: the file work runs outside the list
  // locks, which no longer keep two writers apart.
  std::mutex m_settingsWriteMutex;
  std::atomic<int64_t> m_lastSaveLockHold{0};  // microseconds
  // The sizes of the last settings file read or written (data bytes, entries): the next save
  // makes room for as much before it takes the locks. Written by the start and by the save.
  uint64_t m_settingsDataHint = 0;
  uint64_t m_settingsEntryHint = 0;
  bool m_settingsLoadedWhole = true;
  // The settings.kvd of the start could not be read whole: keep it before the first write.
  bool m_keepDamagedSettings = false;
  TString m_settingsVersion;  // TAVRIX_VERSION of the file read at start
  // The blocks of parts this server runs without (scheduler, ODBC log, syslog client, task
  // manager), in file order: kept as read and written back where their part would write them,
  // so a save does not lose them. Filled by the start, only read afterwards.
  std::vector<TDataFileBlock> m_keptSchedulerBlocks;
  std::vector<TDataFileBlock> m_keptOdbcLogBlocks;
  std::vector<TDataFileBlock> m_keptSyslogBlocks;
  std::vector<TDataFileBlock> m_keptTaskManagerBlocks;

  TCoreFactory& m_factory;
  IServiceStatus* m_service;
  // Read once, before any member that names a file in it; "" when it could not be read.
  const std::string m_rootFolder;
  TLanguage m_language;

  // Members in the order they are built (and destroyed in reverse). The model lists and the
  // record operations on them are added with the model records; the log destinations with
  // the log fan-out; the tick thread with the test road.
  std::unique_ptr<IStatisticsThread> m_statisticsThread;
  std::unique_ptr<ISetupGuide> m_setupGuide;
  bool m_serviceProviderOn = false;
  TString m_serviceProviderRecipient;
  TString m_serviceProviderCompany;  // TAVRIX_SPN
  TString m_serviceProviderContact;  // TAVRIX_SPP
  int64_t m_lastServiceProviderReport = 0;  // TAVRIX_SPT
  std::atomic<bool> m_threadsSuspended{true};
  std::atomic<bool> m_testingDisabled{false};     // TAVRIX_TFL
  std::atomic<bool> m_actionsDisabled{false};     // TAVRIX_AFL
  std::atomic<bool> m_statisticsDisabled{false};  // TAVRIX_SFL
  TString m_proxyAddress;                         // DEF_PROXYA
  std::atomic<uint32_t> m_proxyPort{0};           // DEF_PROXYP
  std::unique_ptr<IStatisticsDatabase> m_statisticsDatabase;
  std::unique_ptr<ITipList> m_tipList;
  TInitSettings m_initSettings;
  TString m_clientFilter;  // MISC_IPFILTER
  std::unique_ptr<IScheduler> m_scheduler;
  TPtrArray<uint32_t> m_comPorts;
  TString m_gsmPort;         // MISC_GSMPORTS
  TString m_gsmPin;          // MISC_GSMPIN
  TString m_alarmText;       // MISC_ERROR_F
  TString m_restartText;     // MISC_RESTART_F
  TString m_acknowledgeText;     // MISC_ACK_F
  TString m_alarmSubject;        // MISC_ERROR_HF
  TString m_restartSubject;      // MISC_RESTART_HF
  TString m_acknowledgeSubject;  // MISC_ACK_HF
  TString m_loginPageText;       // MISC_LOGINTXT
  TString m_telnetLoginPrompt;     // MISC_TNETLP
  TString m_telnetPasswordPrompt;  // MISC_TNETPP
  TString m_telnetCommandPrompts;  // MISC_TNETCP
  TString m_telnetExitCommands;    // MISC_TNETES
  bool m_storeStatistics = true;   // MISC_STATSAVE
  std::atomic<int64_t> m_lastBackup{0};        // MISC_BKLAST
  std::atomic<bool> m_backupsOn{true};         // MISC_BKUSE
  std::atomic<uint32_t> m_backupIntervalHours{168};  // MISC_BKINTVL
  TString m_autoScanResult;
  TString m_autoScanTarget;
  std::atomic<bool> m_autoScanRunning{false};
  std::atomic<bool> m_autoScanCancel{false};
  std::unique_ptr<IUserModule> m_userModule;
  std::unique_ptr<IOperatorModule> m_operatorModule;
  std::unique_ptr<IObjectModule> m_objectModule;
  std::unique_ptr<ISettingsModule> m_settingsModule;
  std::unique_ptr<IReportModule> m_reportModule;
  // The log destinations (null when absent) and the fan-out that feeds them, with the
  // switches EVENT_LOG, FILE_LOG, ODBC_LOG, SYS_LOG and the log semaphore.
  std::unique_ptr<IEventLogDestination> m_eventLog;
  std::unique_ptr<IOdbcLogDestination> m_odbcLog;
  std::unique_ptr<ISyslogDestination> m_syslogClient;
  TLogFanOut m_log{MakeRootPath("logs/")};
  std::atomic<bool> m_syslogServerOn{false};    // SRVSYSLOG_FL
  std::atomic<bool> m_xmlCommandPortOn{false};  // SRVXML_FLAG
  std::unique_ptr<ISyslogServer> m_syslogServer;
  std::unique_ptr<IXmlCommandPort> m_xmlCommandPort;
  uint32_t m_telnetPort = 23;         // SRVTL_PORT
  uint32_t m_smtpPort = 25;           // SRVSMTP_PORT
  std::atomic<uint32_t> m_syslogServerPort{514};         // SRVSYSLOG_PR
  std::atomic<uint32_t> m_syslogServerTimeToLive{600};   // SRVSYSLOG_TTL
  std::atomic<uint32_t> m_xmlCommandPortNumber{8081};    // SRVXML_PORT
  std::unique_ptr<platform::Thread> m_tickThread;
  // The seven list locks, ranked in the global order with the log semaphore; taken through
  // TListLocks only.
  TListLocks::TSet m_listLocks{m_log.GetSemaphore()};
  std::atomic<bool> m_running{true};
  int32_t m_defaultReportTemplateId = -1;  // REPORTT_DID
  int32_t m_defaultActionListId = -1;      // TAVRIX_LIST_DEF
  int32_t m_defaultOperatorGroupId = -1;   // TAVRIX_OP_DEF
  std::unique_ptr<IActionThread> m_actionThread;
  std::atomic<int32_t> m_previousStartOffset{0};
  std::atomic<uint32_t> m_pageRefresh{20};  // MISC_HTTPREFR
  std::atomic<uint32_t> m_defaultTestInterval{60};    // MISC_TI_DEF
  std::atomic<uint32_t> m_defaultAlarmDelay{600};     // MISC_AD_DEF
  std::atomic<uint32_t> m_defaultAlarmGeneration{5};  // MISC_AG_DEF
  TString m_primarySmtpServer;    // MISC_SMTP_DEF
  TString m_secondarySmtpServer;  // MISC_SMTP_2
  TString m_mailReturnAddress;    // MISC_MAIL_RET
  uint32_t m_pageGateMethod = 2;  // PG_METHOD
  TString m_pageGatePollDirectory;  // PG_POLLDIR
  TString m_pageGateHost;           // PG_HOST
  // ---- Action lists, reports and report templates (TTavrixCoreActions.cpp,
  // TTavrixCoreReports.cpp) ----
  TPtrArray<TRefPtr<TAlarmActionList>> m_actionLists;
  TPtrArray<TRefPtr<TReport>> m_reports;
  TPtrArray<TRefPtr<TReportTemplate>> m_reportTemplates;
  int64_t m_startTime = 0;
  std::unique_ptr<IHttpServer> m_webServer;
  // Guards m_webServer between its creation and deletion and the calls of self-ending threads.
  std::mutex m_webServerMutex;
  bool m_webServerHasModules = false;
  std::atomic<bool> m_settingsChanged{false};
  std::atomic<int64_t> m_lastSettingsChange{0};
  std::unique_ptr<IMibTree> m_mibTree;
  std::unique_ptr<IBitmapFont> m_bitmapFont;
  std::unique_ptr<ITaskManager> m_taskManager;
  std::unique_ptr<ISnmpManager> m_snmpManager;
  std::unique_ptr<IPerfDataReader> m_perfDataReader;
  // The dependency trees, guarded by m_dependencyTreeLock.
  TPtrArray<TRefPtr<TDependencyTree>> m_dependencyTrees;

  // ---- Operators and operator groups (TTavrixCoreOperators.cpp) ----
  // The two steps of ValidateGroup: the default group (with the operators lock taken unless
  // the caller holds it), then every object's group and dependency-tree flags (objects lock
  // held as a writer, dependency-trees lock held).
  void EnsureDefaultOperatorGroup(bool operatorsLockHeld);
  void RepairObjectGroups();
  // After a delete: both steps, taking the objects and dependency-trees locks (9000 ms) for
  // the second.
  void ValidateGroupAfterDelete(bool operatorsLockHeld);
  void CreateDefaultAdministratorWith(bool operatorsLockHeld);
  // Shutdown: both lists emptied (every other thread has ended).
  void ClearOperatorLists();
  // Guarded by the operators lock and the operator-groups lock.
  TPtrArray<TRefPtr<TOperator>> m_operators;
  TPtrArray<TRefPtr<TOperatorGroup>> m_operatorGroups;

  // ---- Networks and objects (TTavrixCoreObjects.cpp) ----
  // Guarded by the objects lock; objects added without a context get the manager.
  TObjectStore m_objectStore{m_listLocks, *this};

  // Guards the web server's texts (see GetLoginText).
  mutable std::mutex m_webSettingsMutex;
  // Guards the XML command port's key and host list (see GetXmlCommandPortKey).
  mutable std::mutex m_xmlCommandPortMutex;
  TString m_xmlCommandPortKey;    // SRVXML_KEY
  TString m_xmlCommandPortHosts;  // SRVXML_HOSTS
  // Guards the four Telnet texts (see GetTelnetLoginPrompts) and the action settings (see
  // GetPrimarySmtpServer).
  mutable std::mutex m_settingsTextMutex;

  std::function<void(const TString&, uint32_t)> m_logObserver;
  std::mutex m_logOnceMutex;  // m_loggedOnce
  std::set<std::string> m_loggedOnce;
  // Before m_threads and m_testWorkers: a test gives its copy back before its thread lets
  // go of its ticket.
  TWorkingCopies m_workingCopies;
  TThreadRegistry m_threads;
  bool m_shutDown = false;
  // After m_threads: a test's thread parks here once its ticket is released.
  TTestWorkers m_testWorkers;
  // Shared with the agents, which may outlive the manager.
  TRefPtr<TAgentDueTimes> m_dueTimes{new TAgentDueTimes()};

  // ---- Report runs, uptime refresh and object import (TTavrixCoreRuns.cpp,
  // TTavrixCoreUptime.cpp, TTavrixCoreImport.cpp) ----
 public:
  // Starts a report run: registers it under the requester's name (also the scheduler's
  // "$$tavrix") in the same step that checks for one, labels the inputs of a private copy of
  // the report from the live model and starts a report thread with it. Does nothing when a run
  // of that name is registered or no report thread can be made. The report time is now when
  // absent. REQUIRES: the caller holds no list lock but the scheduler lock.
  void GenerateReport(uint32_t reportId, const TReportRunSettings& settings,
                      std::optional<int64_t> reportTime = std::nullopt);
  // Clears the running flag of the run of that name; false when there is none.
  bool CancelReportRun(const TString& name);
  TReportRunList& GetReportRuns() { return m_reportRuns; }
  // The built-in colour scheme 1, 2 or 3; null for any other id.
  static const TReportColorScheme* FindReportColorScheme(uint32_t id);
  // The page templates of report runs: an operator's run, and the others.
  static constexpr const char* kOperatorReportTemplate = "report_interndata.itp";
  static constexpr const char* kFinishedReportTemplate = "report_finished.xsi";

  // Starts a worker thread that refreshes the uptime statistics of every agent for the period
  // (seconds since 1970); false when it cannot be started.
  bool StartUptimeRefresh(int64_t periodStart, int64_t periodEnd);
  // The worker's body, on the calling thread: zeroes the summaries of the agents of active
  // objects, reads the status samples of the active ones and stores each computed summary
  // that has a share. Failures are logged. REQUIRES: the caller holds no list lock.
  void RefreshUptimeStatistics(int64_t periodStart, int64_t periodEnd);

  // Creates an object per line of the text (name, address, description and optionally the
  // name of an object whose agents, group, action list and network it copies; fields split at
  // any run of ";", ":", "," and tab) and adds them all at once under the objects lock. True
  // when objects were added (result: the success or partial-success sentence; the settings are
  // marked as changed); false with the failure sentence otherwise, also when the objects lock
  // is not had in time (nothing added, nothing marked). With allOrNothing no object is added
  // when a line had an error. Asks each host's MAC address on the way (a network query per
  // line). REQUIRES: the caller holds no list lock.
  bool ImportObjects(const char* text, bool allOrNothing, TString& result);
  // Why an import added nothing although its lines were good.
  static constexpr const char* kImportLockedReason =
      "the object list is locked by another user, try again";
  // Tests: the wait for the objects lock before an import adds its objects (9000 ms), and a
  // stand-in for the MAC look-up of the hosts (false: no answer).
  void SetImportLockTimeout(uint32_t timeoutMs) { m_importLockTimeoutMs.store(timeoutMs); }
  void SetHostMacLookup(std::function<bool(const TString&, TString&)> lookup) {
    m_hostMacLookup = std::move(lookup);
  }

 private:
  bool LookUpHostMac(const TString& address, TString& mac);

  TReportRunList m_reportRuns;
  std::atomic<uint32_t> m_reportRunCount{0};

  // ---- Command interface and auto-scan (TTavrixCoreCommands.cpp, TTavrixCoreScan.cpp) ----
 public:
  // The administrators' command interpreter of the debug page.
  TCLCmd& GetCommandInterface() { return *m_commandInterface; }
  // "Uptime: %d days, %d hours, %d minutes" for a number of seconds (negative counts as 0).
  static TString FormatUptime(int64_t seconds);
  // Copies at most `maximum` (0: all) messages the syslog server received; false when no
  // server thread runs or its lock is not had within 9000 ms.
  bool ReadSyslogMessages(TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages,
                          int maximum);
  // The syslog agent's take-out (ISyslogServer::TakeMessages); false when none were moved,
  // no server thread runs or its lock is not had within 9000 ms.
  bool TakeSyslogMessages(
      const TString& selection, const TString& sender,
      TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages) override;
  // Imports the objects of a text file in the root folder (the name is reduced to its base
  // name); false when the file cannot be read. message: the import's own answer.
  bool ImportObjectsFromFile(const TString& fileName, TString& message);
  // Refreshes the uptime statistics of the agents of active objects for the period; the
  // number of agents that got figures (RefreshUptimeStatistics, then a count). REQUIRES: the
  // caller holds no list lock.
  int UpdateAgentUptime(int64_t periodStart, int64_t periodEnd);

  // A network scan of prefix + first ... prefix + last (host numbers 0 to 255; a first above
  // the last tries none). False with the reason in error when it cannot start. The caller
  // tests IsAutoScanRunning first.
  bool StartAutoScan(const TString& prefix, uint32_t networkId, const TString& classFilter,
                     int32_t firstHost, int32_t lastHost, TString& error);
  bool IsAutoScanRunning() const { return m_autoScanRunning.load(); }
  // Sets the running flag and clears the cancel flag.
  void SetAutoScanRunning(bool running);
  // The cancel request: true (and the scan ends at its next check) when a scan runs.
  bool CancelAutoScan();
  bool IsAutoScanCancelled() const { return m_autoScanCancel.load(); }
  // Percent done of the running (or last) scan.
  float GetAutoScanProgress() const { return m_autoScanProgress.load(); }
  void SetAutoScanProgress(float percent) { m_autoScanProgress.store(percent); }
  void AddAutoScanProgress(float percent);
  // The scan's HTML result lines (every value in them escaped) and its address prefix.
  TString GetAutoScanLog() const;
  void AppendAutoScanLog(const TString& html);
  void ClearAutoScanLog();
  TString GetAutoScanTarget() const;
  // How long the scan waits for a found host's MAC address.
  static constexpr std::chrono::milliseconds kMacLookupTimeout{3000};

 private:
  mutable std::mutex m_autoScanMutex;  // m_autoScanResult, m_autoScanTarget
  std::atomic<float> m_autoScanProgress{0.0f};
  // Guards m_syslogServer between UpdateSyslogServer and the readers of its messages.
  std::mutex m_syslogServerMutex;
  std::unique_ptr<TCLCmd> m_commandInterface = std::make_unique<TCLCmd>(*this);
  std::atomic<uint32_t> m_importLockTimeoutMs{kLockTimeoutMs};
  std::function<bool(const TString&, TString&)> m_hostMacLookup;
};

}  // namespace ov
