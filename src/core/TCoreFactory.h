// How the central manager gets the parts of the subsystems above the core: src/app/ derives
// from this class and makes the concrete objects; tests hand in recording fakes. A part the
// factory does not make is absent (the default, null), and the manager skips it.
// The factory outlives the manager; the manager calls it from its constructor, from Resume
// and, for the objects made on demand, from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "core/IActionJobBuilder.h"
#include "core/IActionThread.h"
#include "core/IBitmapFont.h"
#include "core/IEventLogDestination.h"
#include "core/IGraphRenderer.h"
#include "core/IHttpServer.h"
#include "core/IMibTree.h"
#include "core/IObjectModule.h"
#include "core/IOdbcLogDestination.h"
#include "core/IOperatorModule.h"
#include "core/IPerfDataReader.h"
#include "core/IReportThread.h"
#include "core/IReportModule.h"
#include "core/IScheduler.h"
#include "core/ISettingsModule.h"
#include "core/ISetupGuide.h"
#include "core/ISnmpManager.h"
#include "core/IStatisticsDatabase.h"
#include "core/IStatisticsThread.h"
#include "core/ISyslogDestination.h"
#include "core/ISyslogServer.h"
#include "core/TTavrixEventLog.h"
#include "core/TTavrixLogODBC.h"
#include "core/TTavrixSyslogClient.h"
#include "core/ITaskManager.h"
#include "core/ITelnetSession.h"
#include "core/ITipList.h"
#include "core/TInitSettings.h"
#include "core/IUserModule.h"
#include "core/IWinHttpClient.h"
#include "core/IXmlCommandPort.h"
#include "foundation/TPtrArray.h"
#include "platform/FileSystem.h"

namespace ov {

class TTavrixCore;

class TCoreFactory {
 public:
  virtual ~TCoreFactory() = default;

  // Members the manager's constructor builds, in the order it builds them. The threads must
  // come back suspended (not started).
  virtual std::unique_ptr<ISetupGuide> CreateSetupGuide(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore&) {
    return nullptr;
  }
  virtual std::unique_ptr<ITipList> CreateTipList(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IScheduler> CreateScheduler(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IXmlCommandPort> CreateXmlCommandPort(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IMibTree> CreateMibTree(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IBitmapFont> CreateBitmapFont(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<ITaskManager> CreateTaskManager(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<ISnmpManager> CreateSnmpManager(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IPerfDataReader> CreatePerfDataReader(TTavrixCore&) { return nullptr; }
  // The log destinations beside the XML system log (event log, ODBC table, syslog host).
  // Built by the core itself; its store lies in "eventlog" of the root folder.
  virtual std::unique_ptr<IEventLogDestination> CreateEventLog(TTavrixCore&) {
    return std::make_unique<TTavrixEventLog>("eventlog");
  }
  // Its data sources are those of odbc.ini in the root folder (the working folder).
  virtual std::unique_ptr<IOdbcLogDestination> CreateOdbcLog(TTavrixCore&) {
    return std::make_unique<TTavrixLogODBC>();
  }
  // The core builds this one itself: it needs nothing from above the core.
  virtual std::unique_ptr<ISyslogDestination> CreateSyslogClient(TTavrixCore&) {
    return std::make_unique<TTavrixSyslogClient>();
  }
  virtual std::unique_ptr<IUserModule> CreateUserModule(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IOperatorModule> CreateOperatorModule(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IObjectModule> CreateObjectModule(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<ISettingsModule> CreateSettingsModule(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IReportModule> CreateReportModule(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IActionThread> CreateActionThread(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<IStatisticsThread> CreateStatisticsThread(TTavrixCore&) {
    return nullptr;
  }
  // The file system of the settings file's writes and backups; tests hand in one that fails
  // or stops at a chosen write.
  virtual platform::FileSystem& GetFileSystem() { return platform::FileSystem::Real(); }
  // Appends the numbers n (1 to 8) of the serial ports "COMn" that can be used; the devices
  // of the ports are init.cfg's.
  virtual void EnumerateComPorts(TPtrArray<uint32_t>& /*ports*/,
                                 const TInitSettings& /*settings*/) {}

  // Objects made on demand: the web server by TWebServerSlot::Start, the syslog server thread
  // (suspended) when it is switched on, a Telnet session or HTTP client per use.
  virtual std::unique_ptr<IHttpServer> CreateHttpServer(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<ISyslogServer> CreateSyslogServer(TTavrixCore&) { return nullptr; }
  virtual std::unique_ptr<ITelnetSession> CreateTelnetSession() { return nullptr; }
  virtual std::unique_ptr<IWinHttpClient> CreateWinHttpClient() { return nullptr; }
  // One chart renderer per chart an agent draws; absent, no chart is drawn.
  virtual std::unique_ptr<IGraphRenderer> CreateGraphRenderer() { return nullptr; }
  // A report thread, suspended, for one report run (GenerateReport).
  virtual std::unique_ptr<IReportThread> CreateReportThread(TTavrixCore&) { return nullptr; }

  // The job builders of the action subsystem; owned by the factory.
  virtual IActionJobBuilder* GetActionJobBuilder() { return nullptr; }
};

}  // namespace ov
