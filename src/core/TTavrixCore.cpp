#include "core/TTavrixCore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <exception>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/CTavrixThread.h"
#include "core/TAutoScanThread.h"
#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "core/TTestRoad.h"
#include "core/TVersionCheck.h"
#include "foundation/CaughtException.h"
#include "foundation/Escaping.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "platform/DiskSpace.h"

namespace ov {

namespace {

constexpr std::chrono::milliseconds kWaitStep(100);
// Language text of the stop message ("Orvanta stopped.").
constexpr uint32_t kStopMessageText = 126;

}  // namespace

namespace {

std::string ReadRootFolder(platform::FileSystem& fileSystem) {
  std::string folder;
  // The folder is gone: relative names still reach whatever takes its place.
  if (fileSystem.CurrentDirectory(folder)) return std::string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

TTavrixCore::TTavrixCore(TCoreFactory& factory, IServiceStatus* service)
    : m_settingsFile({*this, factory, m_model, m_programSettings, m_initSettings,
                      m_listLocks, m_systemLog, m_scheduler, m_taskManager, m_bitmapFont}),
      m_factory(factory),
      m_service(service),
      m_rootFolder(ReadRootFolder(factory.GetFileSystem())),
      m_model(std::make_unique<TModel>(m_listLocks, *this, [this] { SaveSettings(false); })),
      m_testRoad(std::make_unique<TTestRoad>(*this, m_listLocks, m_workingCopies)) {
  // 1. The members of the other subsystems, in member order.
  m_setupGuide = m_factory.CreateSetupGuide(*this);
  m_statisticsDatabase = m_factory.CreateStatisticsDatabase(*this);
  m_tipList = m_factory.CreateTipList(*this);
  m_scheduler = m_factory.CreateScheduler(*this);
  m_model->SetScheduler(m_scheduler.get());
  m_xmlCommandPort = m_factory.CreateXmlCommandPort(*this);
  m_mibTree = m_factory.CreateMibTree(*this);
  m_bitmapFont = m_factory.CreateBitmapFont(*this);
  m_taskManager = m_factory.CreateTaskManager(*this);
  m_snmpManager = m_factory.CreateSnmpManager(*this);
  m_perfDataReader = m_factory.CreatePerfDataReader(*this);
  m_systemLog.CreateDestinations();

  // 3. The texts; without the language file every text is "Resource string not found".
  try {
    m_language.Load(MakeRootPath("resource.lng").CStr());
    m_language.SelectLanguage("ENG");
  } catch (...) {
    m_systemLog.LogCaughtException("loading resource.lng");
  }

  // 4. The statistics catalogue and the tips.
  if (m_statisticsDatabase) m_statisticsDatabase->BuildParameterCatalogue();
  if (m_tipList) m_tipList->LoadTips();
  m_initSettings = TInitSettings::Load(MakeRootPath("init.cfg"));
  const int64_t testThreads = m_initSettings.GetTestThreads();
  m_testRoad->GetTestWorkers().SetThreadLimit(testThreads > 0 ? static_cast<int>(testThreads)
                                                              : TTestWorkers::DefaultThreadLimit());

  // 5. The times the periodic work counts from.
  const int64_t now = NowSeconds();
  m_programSettings.SetLastServiceProviderReport(now);
  m_settingsFile.SetLastChange(now);
  m_programSettings.SetLastBackup(now);

  // 6. The threads (suspended) and the page modules.
  m_tickThread = std::make_unique<CTavrixThread>(*this);
  m_userModule = m_factory.CreateUserModule(*this);
  m_operatorModule = m_factory.CreateOperatorModule(*this);
  m_objectModule = m_factory.CreateObjectModule(*this);
  m_settingsModule = m_factory.CreateSettingsModule(*this);
  m_reportModule = m_factory.CreateReportModule(*this);
  m_actionThread = m_factory.CreateActionThread(*this);
  m_statisticsThread = m_factory.CreateStatisticsThread(*this);

  // 7. Defaults of the settings that are not plain member initialisers.
  if (m_scheduler) m_scheduler->SetContext(&m_actionContext);
  m_factory.EnumerateComPorts(m_comPorts, m_initSettings);
  m_startTime = now;

  // 8. The statistics database; the server runs without statistics when it cannot open.
  if (m_statisticsDatabase) {
    try {
      m_statisticsDatabase->Open(MakeRootPath("statistics/"));
    } catch (...) {
      m_systemLog.LogCaughtException("opening the statistics database");
    }
  }

  // 9. The data folders (existing ones are fine, failures show up when they are used).
  CreateFolders();
}

TTavrixCore::~TTavrixCore() { Shutdown(); }

TAgentDueTimes* TTavrixCore::GetAgentDueTimes() { return m_testRoad->GetDueTimes(); }

TString TTavrixCore::GetStatisticsFolder() const { return MakeRootPath("statistics/"); }

std::unique_ptr<ITelnetSession> TTavrixCore::CreateTelnetSession() {
  std::unique_ptr<ITelnetSession> session = m_factory.CreateTelnetSession();
  if (session) session->SetPrompts(m_programSettings);
  return session;
}

std::unique_ptr<IGraphRenderer> TTavrixCore::CreateGraphRenderer() {
  return m_factory.CreateGraphRenderer();
}

bool TTavrixCore::StartObjectScan(TTavrixObject& object) {
  return TAutoScanThread::StartObjectScan(*this, object);
}

TString TTavrixCore::MakeRootPath(const char* name) const {
  std::string path = m_rootFolder;
  if (name != nullptr) path += name;
  return TString(std::move(path));
}

void TTavrixCore::CreateFolders() {
  for (const char* folder : {"logs/", "statistics/", "reports/", "reports/images/"}) {
    (void)m_factory.GetFileSystem().MakeDirectory(MakeRootPath(folder).Str(), 0755);
  }
}

bool TTavrixCore::GetFreeDiskSpace(uint64_t& bytesFree) const {
  bytesFree = 0;
  try {
    return !platform::GetFreeDiskSpace(MakeRootPath().Str(), bytesFree);
  } catch (...) {
    // A static look-up with no manager at hand: standard error reaches the journal.
    ov::LogCaughtException("reading the free disk space", {});
    bytesFree = 0;
    return false;
  }
}

void TTavrixCore::UpdateXmlServer() {
  TProgramSettings& settings = m_programSettings;
  if (!m_xmlCommandPort) return;  // no XML command port in this build
  std::lock_guard<std::mutex> hold(m_xmlServerMutex);
  const uint32_t port = settings.GetXmlCommandPortNumber();
  const TString key = settings.GetXmlCommandPortKey();
  const TString hosts = settings.GetXmlCommandPortHosts();
  if (m_xmlCommandPort->IsOpen()) {
    const bool unchanged = port == m_xmlOpenPort && key == m_xmlOpenKey && hosts == m_xmlOpenHosts;
    if (settings.IsXmlCommandPortOn() && unchanged) return;
    // Switched off, or stored with another port, key or host list: the listener reads them
    // only when it is made, so it is made again and new connections see the stored values.
    m_xmlCommandPort->Close();
    LogSystemMessage("XML server closed", 0);
  }
  if (!settings.IsXmlCommandPortOn()) return;
  if (port == 0) {
    // Port 0 would bind a port nobody chose (an empty field is stored as 0).
    LogSystemMessage("Can not start XML server, invalid port 0", 0);
    settings.SetXmlCommandPortOn(false);
    return;
  }
  if (!m_xmlCommandPort->Create(port)) {
    const TString error = m_xmlCommandPort->GetErrorText();
    LogSystemMessage(TString::Formatted("Can not start XML server, %s", error.CStr()), 0);
    m_xmlCommandPort->Close();
    settings.SetXmlCommandPortOn(false);
    return;
  }
  if (!m_xmlCommandPort->Listen()) {
    const TString error = m_xmlCommandPort->GetErrorText();
    LogSystemMessage(error, 0);
    LogSystemMessage(TString::Formatted("Can not start XML server, %s", error.CStr()), 0);
    m_xmlCommandPort->Close();
    settings.SetXmlCommandPortOn(false);
    return;
  }
  m_xmlOpenPort = port;
  m_xmlOpenKey = key;
  m_xmlOpenHosts = hosts;
  LogSystemMessage(TString::Formatted("Started XML server on port %d", static_cast<int>(port)), 0);
}

void TTavrixCore::StartTrapCollector() {
  if (!m_snmpManager) return;
  if (m_snmpManager->StartTrapCollector()) {
    LogSystemMessage("Started SNMP trap collector", 0);
  } else {
    LogSystemMessage("Failed to start SNMP trap collector", 0);
  }
}

void TTavrixCore::StopTrapCollector() {
  if (m_snmpManager) m_snmpManager->Close();
}

void TTavrixCore::Resume() {
  StartTrapCollector();
  if (m_mibTree) m_mibTree->StartImportThread();
  m_webServerSlot.Start();
  m_systemLog.ResumeThread(m_tickThread.get(), "tick");
  m_systemLog.ResumeThread(m_actionThread.get(), "action");
  m_systemLog.ResumeThread(m_statisticsThread.get(), "statistics");
  m_threadsSuspended.store(false);
}

TString TTavrixCore::FormatStartMessage() const {
  // The text comes from a file: it is never used as a format, so a stray conversion in it
  // cannot read arguments that are not there. Its first "%s" takes the version.
  const std::string_view text = GetLanguageString(kStartMessageText);
  std::string message;
  bool versionPlaced = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '%') {
        message += '%';
        ++i;
        continue;
      }
      if (text[i + 1] == 's' && !versionPlaced) {
        message += kProgramVersion;
        versionPlaced = true;
        ++i;
        continue;
      }
    }
    message += text[i];
  }
  return TString(std::move(message));
}

bool TTavrixCore::Start() {
  // 1-5. The settings file; an unexpected error ends the start (the service then stops).
  bool loaded = true;
  if (!m_settingsFile.Load(loaded)) return false;
  if (m_setupGuide) m_setupGuide->BuildSteps();
  m_systemLog.StartLogTargets();
  // 8-14.
  ValidateModelAtStart();
  const TString startMessage = FormatStartMessage();
  LogSystemMessage(startMessage, 0);
  Resume();
  m_systemLog.UpdateSyslogServer();
  UpdateXmlServer();
  m_testRoad->StartDependencyThreads();
  if (m_service != nullptr) m_service->ReportInformationEvent(startMessage);
  CheckVersionAtStart(loaded);
  return true;
}

void TTavrixCore::ReportStopPending(uint32_t waitHintMs) {
  if (m_service != nullptr) m_service->ReportStopPending(waitHintMs);
}

void TTavrixCore::WaitForThread(platform::Thread& thread, std::chrono::milliseconds pause,
                                uint32_t reportHint) {
  while (!thread.Join(kWaitStep)) {
    std::this_thread::sleep_for(pause);
    if (reportHint != 0) ReportStopPending(reportHint);
  }
}

void TTavrixCore::PassLockBarrier() {
  // Whoever held one of these has finished, and every later holder sees the cleared running
  // flag. The order is the one every unlimited wait uses.
  TListLocks barrier(m_listLocks, {{TListLocks::kOperators, TListLocks::kWrite},
                                   {TListLocks::kOperatorGroups, TListLocks::kWrite},
                                   {TListLocks::kActionLists, TListLocks::kWrite},
                                   {TListLocks::kObjects, TListLocks::kWrite},
                                   {TListLocks::kScheduler, TListLocks::kWrite},
                                   {TListLocks::kLogSemaphore, TListLocks::kWrite},
                                   {TListLocks::kReports, TListLocks::kWrite}});
  barrier.Lock(TReadWriteLock::kInfinite);
  // The guard releases everything in reverse order.
}

bool TTavrixCore::GetObjectsXml(TString& xml, uint32_t operatorGroupId) {
  if (m_initSettings.HasWebServerPort()) {
    // The port the web server uses: a value init.cfg gives in a wrong form leaves the default.
    xml += TString::Formatted("<WEB_SERVER_PORT>%u</WEB_SERVER_PORT>",
                              static_cast<unsigned>(m_initSettings.GetWebServerPort()));
  }
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return false;
  for (const TRefPtr<TTavrixObject>& object : m_model->GetObjectStore().GetObjects()) {
    if (operatorGroupId == 0 || object->GetOperatorGroupId() == operatorGroupId) {
      xml += object->GetXml();
    }
  }
  return true;
}

bool TTavrixCore::CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                                     TString& releaseNoteLink, bool& failed) {
  const TVersionCheck check(
      [this] {
        std::unique_ptr<IWinHttpClient> client = m_factory.CreateWinHttpClient();
        if (client) {
          client->SetBodyCapAndCaFile(static_cast<std::size_t>(m_initSettings.GetHttpMaxBody()),
                                      m_initSettings.GetHttpCaFile());
        }
        return client;
      },
      m_initSettings.GetUpdateHost(), m_programSettings.GetProxyAddress(),
      m_programSettings.GetProxyPort());
  return check.CheckForNewVersion(message, note, downloadLink, releaseNoteLink, failed);
}

void TTavrixCore::CheckVersionAtStart(bool settingsLoaded) {
  const TString& updateHost = m_initSettings.GetUpdateHost();
  // No update host: this installation does not ask anyone, and says nothing about it.
  if (!settingsLoaded || updateHost.IsEmpty()) return;
  try {
    TString message;
    TString note;
    TString downloadLink;
    TString releaseNoteLink;
    bool failed = true;
    TString text = "Checking for new version, ";
    if (CheckForNewVersion(message, note, downloadLink, releaseNoteLink, failed)) {
      text += "new version available for download.";
    } else if (failed) {
      text += "connection to " + updateHost + " failed";
    } else {
      text += "no new version is currently available.";
    }
    LogSystemMessage(text, 0);
  } catch (...) {
    // The check is a courtesy: whatever goes wrong in it, the start goes on.
    m_systemLog.LogCaughtException("the version check at start");
  }
}

void TTavrixCore::Shutdown() {
  if (m_shutDown) return;
  m_shutDown = true;

  // 1. A start-up that failed before Resume still ends every thread the same way. The running
  // flag is cleared before they are resumed, so none of them does a round of work (a tick's
  // test pass, settings write or backup) for a manager that never ran.
  if (m_threadsSuspended.load()) {
    m_running.store(false);
    Resume();
  }

  // 2. From here on no thread starts work and no self-ending thread starts at all. The report
  // runs stop at their next check, so the wait for them below is short.
  m_running.store(false);
  m_threads.Close();
  m_reportRuns.GetRunList().CancelAll();
  // A running test waiting on a silent peer (a connect, a read, a scan of many ports) ends
  // now, not at its own time-out, so that the stop ends within seconds; its outcome is
  // dropped.
  m_testRoad->StopRunningTests();

  PassLockBarrier();

  m_testRoad->StopDependencyThreads([this] { ReportStopPending(10000); });

  if (m_statisticsThread) {
    WaitForThread(*m_statisticsThread, std::chrono::milliseconds(1), 10000);
    m_statisticsThread.reset();
  }

  StopTrapCollector();
  // The MIB import logs through the manager: it ends long before the stop message.
  if (m_mibTree) m_mibTree->StopImportThread();
  ReportStopPending(10000);

  // A report run still going calls the server through the slot, which does nothing from here.
  m_webServerSlot.StopAndDelete();

  if (m_tickThread) {
    WaitForThread(*m_tickThread, std::chrono::milliseconds(1), 10000);
    m_tickThread.reset();
  }

  if (m_xmlCommandPort) m_xmlCommandPort->Close();

  // 10. Whatever its switch says now: a running thread must not outlive the manager.
  if (m_systemLog.EndSyslogServer([this](platform::Thread& thread) {
        WaitForThread(thread, std::chrono::milliseconds(1), 0);
      })) {
    ReportStopPending(10000);
  }

  // The last write of the settings: every server and thread that changes the model has
  // stopped (the scans too: what they added is marked when they end), and the model is still
  // whole.
  m_autoScan.CancelAndWait([this] { ReportStopPending(10000); });
  m_settingsFile.SaveAtStop();

  // 11. The objects are emptied agent by agent; a test still running keeps its agent alive
  // through its own reference. Then every thread that ends on its own and is still running (a
  // test of a deleted agent, a report, an auto-scan) is waited for: the action thread below
  // must still take the jobs they queue.
  m_model->GetObjectStore().ReleaseObjects();
  while (!m_threads.WaitUntilEmpty(kWaitStep)) ReportStopPending(10000);
  // The idle test threads end; one still running a test given up is left to it.
  m_testRoad->GetTestWorkers().Stop();

  // 12. What was stored since the statistics thread's last flush, the values of the tests
  // that just ended included. The action thread still runs, so a low-disk mail goes out.
  if (m_statisticsDatabase) {
    try {
      m_statisticsDatabase->Flush(GetStatisticsFolder());
    } catch (...) {
      m_systemLog.LogCaughtException("the statistics flush at stop");
    }
  }

  if (m_actionThread) {
    WaitForThread(*m_actionThread, std::chrono::milliseconds(100), 10000);
    m_actionThread.reset();
  }

  m_model->GetOperatorStore().ClearOperatorLists();

  m_userModule.reset();
  m_operatorModule.reset();
  m_objectModule.reset();
  m_settingsModule.reset();
  m_reportModule.reset();

  // 15. The stop message, to the log and to the service host's event log. Every stop then
  // writes the log lines queued since the last flush, the stop message among them: left to
  // the next tick they would be lost.
  const TString stopMessage(m_language.GetString(kStopMessageText));
  LogSystemMessage(stopMessage, 0);
  if (m_service != nullptr) m_service->ReportInformationEvent(stopMessage);
  m_systemLog.FlushLog(true);
  ReportStopPending(1000);

  // 17. The remaining members go with the manager, in reverse order of construction.
}

int32_t TTavrixCore::NextStartOffset() {
  thread_local std::minstd_rand generator{std::random_device{}()};
  // One of the 19 values of 0 to 19 other than the previous one, drawn evenly.
  std::uniform_int_distribution<int32_t> draw(0, 18);
  int32_t previous = m_previousStartOffset.load();
  int32_t offset = draw(generator);
  if (previous >= 0 && previous <= 19 && offset >= previous) ++offset;
  m_previousStartOffset.store(offset);
  return offset;
}

// ---- Start ----

void TTavrixCore::ValidateModelAtStart() {
  // Each step takes its locks as a writer with the usual time-out, in the order given, and
  // releases them before the next; a lock not had skips the step (the next start repairs).
  // 8. Operator groups, objects, dependency trees: the default group and administrator, and
  // every object in an existing group; then the default network.
  {
    TListLocks locks(m_listLocks, {{TListLocks::kOperatorGroups, TListLocks::kWrite},
                                   {TListLocks::kObjects, TListLocks::kWrite},
                                   {TListLocks::kDependencyTrees, TListLocks::kWrite}});
    if (locks.Lock(kLockTimeoutMs)) {
      m_model->ValidateGroup();
      m_model->GetObjectStore().ValidateNetworks();
    }
  }
  // 9. The statistics of agents that no longer exist go; the series that remain get their
  // restart markers. Nothing else runs yet, so the agents are collected without a lock.
  if (m_statisticsDatabase) {
    TPtrArray<uint32_t> agentIds;
    for (const TRefPtr<TTavrixObject>& object : m_model->GetObjectStore().GetObjects()) {
      for (int i = 0; i < object->GetAgentCount(); ++i) {
        agentIds.Add(object->GetAgent(i)->GetId());
      }
    }
    m_statisticsDatabase->PurgeAgents(agentIds);
  }
  m_model->MarkStatisticsRestart();
  // 10. Dependency trees, objects: nodes of deleted agents cleared, each agent in one tree.
  {
    TListLocks locks(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kWrite},
                                   {TListLocks::kObjects, TListLocks::kWrite}});
    if (locks.Lock(kLockTimeoutMs)) m_model->ValidateDependencyTrees();
  }
  // 11. Action lists, objects: a default list, and objects and agents naming existing lists.
  {
    TListLocks locks(m_listLocks, {{TListLocks::kActionLists, TListLocks::kWrite},
                                   {TListLocks::kObjects, TListLocks::kWrite}});
    if (locks.Lock(kLockTimeoutMs)) {
      m_model->ValidateAlarmActions();
    }
  }
  // 12. Scheduler, operator groups, operators, objects (taken by the step itself): agents that
  // scheduled events test are left to the scheduler.
  m_model->ValidateScheduledTests();
  // 13. Reports: a default template, and reports naming existing templates (the step takes
  // the objects lock as a reader itself).
  {
    TListLocks reports(m_listLocks, {{TListLocks::kReports, TListLocks::kWrite}});
    if (reports.Lock(kLockTimeoutMs)) m_model->ValidateReportTemplates();
  }
  // 14. Operators: the rights of a file of version 1.0.
  {
    TListLocks operators(m_listLocks, {{TListLocks::kOperators, TListLocks::kWrite}});
    if (operators.Lock(kLockTimeoutMs)) {
      m_model->GetOperatorStore().UpgradeOperatorRights(m_settingsFile.GetVersion());
    }
  }
}

}  // namespace ov
