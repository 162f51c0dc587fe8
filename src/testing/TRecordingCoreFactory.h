// Test helper: hands the manager a recording fake of every part of the other subsystems.
// Each fake records what happens to it in the shared recorder ("snmp: close",
// "web server: destroy"), so tests can check the manager's order of construction, resume and
// shutdown. The knobs below make parts fail or hang; set them before the manager uses them.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ISyslogServer.h"
#include "core/TCoreFactory.h"
#include "testing/TCallRecorder.h"

namespace ov {

class TRecordingCoreFactory : public TCoreFactory {
 public:
  explicit TRecordingCoreFactory(TCallRecorder& recorder) : m_recorder(recorder) {}

  // A value parameter of the tests' own agents. The fake statistics catalogue holds it beside
  // status (2), test time (3) and every type an agent kind stores values under (4-8, 10-19,
  // 26-29, with the real catalogue's flags and sub-ids); other ids are missing from it.
  static constexpr uint8_t kValueParameter = 9;

  // StartTrapCollector's result.
  bool snmpStartSucceeds = true;
  // The next this many web server starts throw: a std::runtime_error carrying
  // webServerError, or, when webServerThrowsUnknown is set, an int.
  int webServerFailures = 0;
  std::string webServerError = "port in use";
  bool webServerThrowsUnknown = false;
  // Results of the XML command port's Create (socket and bind) and Listen; a failure's error
  // text is "Address already in use".
  bool xmlPortCreateSucceeds = true;
  bool xmlPortListenSucceeds = true;
  // The statistics database's Open throws.
  bool statisticsOpenThrows = false;
  // Makes the manager's statistics database in place of the fake when set (before the
  // manager is made).
  std::function<std::unique_ptr<IStatisticsDatabase>(TTavrixCore&)> makeStatisticsDatabase;
  // The statistics collections' locks count as held elsewhere: copies of their samples time
  // out at once, recorded as "series <agent>/<type>: lock timed out after <ms> ms".
  std::atomic<bool> statisticsLocksBusy{false};
  // No chart renderer exists (as while the renderer is not built).
  bool graphRendererMissing = false;
  // Keeps the fake threads running after the manager's running flag was cleared.
  std::atomic<bool> holdThreads{false};
  // The action thread's AddJob takes the job (and keeps it unrun) instead of refusing it.
  std::atomic<bool> actionQueueAccepts{false};
  // Makes the manager's action thread in place of the fake when set (before the manager is
  // made).
  std::function<std::unique_ptr<IActionThread>(TTavrixCore&)> makeActionThread;
  // Ports EnumerateComPorts appends.
  TPtrArray<uint32_t> comPorts;
  // The fake syslog server's thread, asked to stop, keeps running while this is set (a stop
  // that takes as long as the test wants).
  std::atomic<bool> holdSyslogServerStop{false};
  // Make the manager's event-log and ODBC log destinations in place of the real ones when
  // set (before the manager is made).
  std::function<std::unique_ptr<IEventLogDestination>(TTavrixCore&)> makeEventLog;
  std::function<std::unique_ptr<IOdbcLogDestination>(TTavrixCore&)> makeOdbcLog;
  // The events the fake scheduler lists, in order: action type and the texts of parameters 0
  // and 1 (the other parameters are empty).
  struct TScheduledEvent {
    uint32_t actionType = 0;
    std::string param0;
    std::string param1;
  };
  std::vector<TScheduledEvent> scheduledEvents;
  // The operators the fake scheduler calls on duty (set before the manager is made).
  std::vector<uint32_t> operatorsOnDuty;
  // Makes the manager's scheduler in place of the fake when set (before the manager is made).
  std::function<std::unique_ptr<IScheduler>(TTavrixCore&)> makeScheduler;
  // Makes the manager's operator module in place of the fake when set (before the manager is
  // made).
  std::function<std::unique_ptr<IOperatorModule>(TTavrixCore&)> makeOperatorModule;
  // The same for the object module.
  std::function<std::unique_ptr<IObjectModule>(TTavrixCore&)> makeObjectModule;
  // The messages the fake syslog server hands out (at most the maximum asked for) and the
  // objects the fake object module lists (fields objectname, objecttarget, objectdescription).
  std::vector<ISyslogServer::TMessage> syslogMessages;
  struct TListedObject {
    std::string name;
    std::string target;
    std::string description;
  };
  std::vector<TListedObject> listedObjects;
  // What the fake operator and settings modules answer to their look-ups (a group, an action
  // list, the action lists, the dependency trees): the flag, the text left in the error
  // (when not empty) and a pair "name" with `name` (a child record for the lists).
  struct TModuleAnswer {
    bool ok = true;
    std::string error;
    std::string name = "answer";
  };
  TModuleAnswer moduleAnswer;
  // The names the fake object module gives for object ids, and whether its lookup by id
  // fails as when the objects lock is held elsewhere.
  std::map<uint32_t, std::string> objectNamesById;
  bool objectNamesLocked = false;
  // The schedule pages' look-ups: operator logins (GetOperator, GetOperatorNames), group names
  // (GetGroup, in place of moduleAnswer once the map holds a name) and report names
  // (GetReport) by id; an id the map lacks names no record. While namesLocked is set these
  // look-ups fail as when their lock is held elsewhere.
  std::map<uint32_t, std::string> operatorLoginsById;
  std::map<uint32_t, std::string> groupNamesById;
  std::map<uint32_t, std::string> reportNamesById;
  bool namesLocked = false;

  // The fake statistics database keeps every value its series store; ReadRange reads them back
  // in batches of two samples per agent and answers statisticsReadResult (a failure after
  // the first batch was delivered).
  std::atomic<int> statisticsReadResult{0};
  // Report threads record "report thread: <what>" (their settings, report copy with its input
  // labels, run and end), hold before they finish while holdReportThreads is set (and their
  // run is not cancelled), then remove their run from the manager's list like a real one.
  // None is made while reportThreadMissing is set.
  bool reportThreadMissing = false;
  std::atomic<bool> holdReportThreads{false};
  // Makes the report threads in place of the fake when set.
  std::function<std::unique_ptr<IReportThread>(TTavrixCore&)> makeReportThread;
  // The page templates the fake web server's file store holds.
  std::map<std::string, std::string> webTemplates;
  // The operators the fake web server says have a live session.
  std::vector<std::string> liveWebSessions;

  std::unique_ptr<ISetupGuide> CreateSetupGuide(TTavrixCore&) override;
  std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore&) override;
  // The same fake database without a manager (tests of agents on a fake context).
  std::unique_ptr<IStatisticsDatabase> MakeStatisticsDatabase();
  std::unique_ptr<ITipList> CreateTipList(TTavrixCore&) override;
  std::unique_ptr<IScheduler> CreateScheduler(TTavrixCore&) override;
  std::unique_ptr<IXmlCommandPort> CreateXmlCommandPort(TTavrixCore&) override;
  std::unique_ptr<IMibTree> CreateMibTree(TTavrixCore&) override;
  std::unique_ptr<IBitmapFont> CreateBitmapFont(TTavrixCore&) override;
  std::unique_ptr<ITaskManager> CreateTaskManager(TTavrixCore&) override;
  std::unique_ptr<ISnmpManager> CreateSnmpManager(TTavrixCore&) override;
  std::unique_ptr<IPerfDataReader> CreatePerfDataReader(TTavrixCore&) override;
  std::unique_ptr<IUserModule> CreateUserModule(TTavrixCore&) override;
  std::unique_ptr<IOperatorModule> CreateOperatorModule(TTavrixCore&) override;
  std::unique_ptr<IObjectModule> CreateObjectModule(TTavrixCore&) override;
  std::unique_ptr<ISettingsModule> CreateSettingsModule(TTavrixCore&) override;
  std::unique_ptr<IReportModule> CreateReportModule(TTavrixCore&) override;
  std::unique_ptr<IActionThread> CreateActionThread(TTavrixCore& core) override;
  std::unique_ptr<IStatisticsThread> CreateStatisticsThread(TTavrixCore& core) override;
  void EnumerateComPorts(TPtrArray<uint32_t>& ports, const TInitSettings& settings) override;
  std::unique_ptr<IEventLogDestination> CreateEventLog(TTavrixCore& core) override;
  std::unique_ptr<IOdbcLogDestination> CreateOdbcLog(TTavrixCore& core) override;
  std::unique_ptr<IHttpServer> CreateHttpServer(TTavrixCore&) override;
  // A thread that records its settings and runs until its stop event is set.
  std::unique_ptr<ISyslogServer> CreateSyslogServer(TTavrixCore&) override;
  // A session that records its calls and answers telnetCode with telnetOutput; none (as while
  // no Telnet client is built) when telnetSessionMissing is set.
  std::unique_ptr<ITelnetSession> CreateTelnetSession() override;
  // A renderer recording "chart: <call>" (see TRecordingGraphRenderer).
  std::unique_ptr<IGraphRenderer> CreateGraphRenderer() override;
  std::unique_ptr<IReportThread> CreateReportThread(TTavrixCore& core) override;
  bool telnetSessionMissing = false;
  int telnetCode = 0;
  std::string telnetOutput;
  // The file system GetFileSystem hands out (set before the manager is made); the real one
  // when null.
  platform::FileSystem* fileSystem = nullptr;
  platform::FileSystem& GetFileSystem() override {
    return fileSystem != nullptr ? *fileSystem : platform::FileSystem::Real();
  }
  // The job builder GetActionJobBuilder hands out; none by default.
  IActionJobBuilder* GetActionJobBuilder() override { return jobBuilder; }
  IActionJobBuilder* jobBuilder = nullptr;

  TCallRecorder& Recorder() { return m_recorder; }

 private:
  TCallRecorder& m_recorder;
};

}  // namespace ov
