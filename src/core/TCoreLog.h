// The manager's system log: the log destinations the factory makes, the fan-out that feeds
// them (with the log semaphore, rank 7 of the lock order), the messages logged once, the
// observer, and the syslog server thread with its settings. Owned by the manager
// (TTavrixCore::GetSystemLog); callable from any thread, under the locks each operation names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/IEventLogDestination.h"
#include "core/IOdbcLogDestination.h"
#include "core/ISyslogDestination.h"
#include "core/ISyslogServer.h"
#include "core/TLogFanOut.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TCoreFactory;
class TTavrixCore;
class TTavrixLogODBC;
class TTavrixSyslogClient;

class TCoreLog {
 public:
  // `logsFolder` is logs/ in the root folder. The manager and the factory are reached at each
  // use only, so the manager may hand itself in before it is built.
  TCoreLog(TTavrixCore& core, TCoreFactory& factory, const TString& logsFolder);
  TCoreLog(const TCoreLog&) = delete;
  TCoreLog& operator=(const TCoreLog&) = delete;

  // The factory's event log, ODBC table and syslog host, in that order, attached to the
  // fan-out (null when the factory makes none). Called once, from the manager's constructor.
  void CreateDestinations();

  // A system message for every switched-on log destination, under the log semaphore (waited
  // for without limit).
  void LogSystemMessage(const TString& text, uint32_t operatorGroupId);
  // Once per key for the life of the manager.
  void LogSystemMessageOnce(const TString& key, const TString& text);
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
  // Writes the XML system log's queued lines: at the interval (tick), or at once (force).
  void FlushLog(bool force) { m_log.Flush(force); }
  // The log destinations' switches and the XML system log.
  TLogFanOut& GetLog() { return m_log; }

  // The destinations as the settings file reads and writes their blocks (null when absent).
  IOdbcLogDestination* GetOdbcLogDestination() const { return m_odbcLog.get(); }
  ISyslogDestination* GetSyslogDestination() const { return m_syslogClient.get(); }
  // ODBC log table: its settings for the settings page (null when the factory made another
  // kind or none).
  TTavrixLogODBC* GetOdbcLog();
  // Syslog host: its host and port for the settings page (null when the factory made another
  // kind or none).
  TTavrixSyslogClient* GetSyslogClient();

  // Starts, restarts or stops the syslog server thread to match its settings.
  void UpdateSyslogServer();
  // Shutdown: stops the syslog server thread whatever its switch says, waiting for it with
  // `wait`, and deletes it. False when none ran.
  bool EndSyslogServer(const std::function<void(platform::Thread&)>& wait);
  // Copies at most `maximum` (0: all) messages the syslog server received; false when no
  // server thread runs or its lock is not had within 9000 ms.
  bool ReadSyslogMessages(TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages,
                          int maximum);
  // The syslog agent's take-out (ISyslogServer::TakeMessages); false when none were moved,
  // no server thread runs or its lock is not had within 9000 ms.
  bool TakeSyslogMessages(const TString& selection, const TString& sender,
                          TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages);

  // Resumes a thread made suspended, once; a failure is logged as "Failed to start <name>
  // thread - <error>". The manager's own threads start through it too.
  void ResumeThread(platform::Thread* thread, const char* name);

 private:
  // Sets the syslog server thread's stop event, waits for it and deletes it.
  void StopSyslogServer();

  TTavrixCore& m_core;
  TCoreFactory& m_factory;
  // The log destinations (null when absent) and the fan-out that feeds them, with the
  // switches EVENT_LOG, FILE_LOG, ODBC_LOG, SYS_LOG and the log semaphore.
  std::unique_ptr<IEventLogDestination> m_eventLog;
  std::unique_ptr<IOdbcLogDestination> m_odbcLog;
  std::unique_ptr<ISyslogDestination> m_syslogClient;
  TLogFanOut m_log;
  // Guards m_syslogServer between UpdateSyslogServer and the readers of its messages.
  std::mutex m_syslogServerMutex;
  std::unique_ptr<ISyslogServer> m_syslogServer;
  std::function<void(const TString&, uint32_t)> m_logObserver;
  std::mutex m_logOnceMutex;  // m_loggedOnce
  std::set<std::string> m_loggedOnce;
};

}  // namespace ov
