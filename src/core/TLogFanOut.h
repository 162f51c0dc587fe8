// TLogFanOut: the manager's log operations. Each message goes, in this order, to the
// switched-on destinations: the XML system log, the event log, the ODBC table and the syslog
// host; a failing destination never stops the others. One semaphore serialises all logging so
// that every destination sees the messages in one order. Owned by the manager (TTavrixCore),
// which collects the model's texts for agent messages; thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "core/IEventLogDestination.h"
#include "core/IOdbcLogDestination.h"
#include "core/ISyslogDestination.h"
#include "core/TLogEntry.h"
#include "core/TXmlSystemLog.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "platform/Semaphore.h"

namespace ov {

class TLogFanOut {
 public:
  // What an agent message says about its agent, collected by the manager from the model
  // before the log semaphore is taken.
  struct TAgentSource {
    TString networkName;  // empty when the object's network is missing or not looked up
    TString objectName;
    TString objectAddress;
    TString agentName;  // empty for a message about the object itself
    int32_t objectId = 0;
    int32_t agentId = 0;
    int32_t operatorGroupId = 0;
  };

  static constexpr std::chrono::milliseconds kLockTimeout{9000};
  static constexpr int kFlushInterval = 60;

  // logDirectory: the folder of the XML system log (the root folder's "logs/").
  explicit TLogFanOut(const TString& logDirectory,
                      const platform::Clock& clock = platform::Clock::Real());
  TLogFanOut(const TLogFanOut&) = delete;
  TLogFanOut& operator=(const TLogFanOut&) = delete;

  // The destinations other than the XML file; null (the default) while one is not built.
  // REQUIRES: called before logging starts; the objects outlive this one.
  void AttachEventLog(IEventLogDestination* eventLog) { m_eventLog = eventLog; }
  void AttachOdbcLog(IOdbcLogDestination* odbcLog) { m_odbcLog = odbcLog; }
  void AttachSyslog(ISyslogDestination* syslog) { m_syslog = syslog; }

  // The switches FILE_LOG (on by default), EVENT_LOG, ODBC_LOG and SYS_LOG.
  bool IsFileLogOn() const { return m_fileLogOn.load(); }
  void SetFileLogOn(bool on) { m_fileLogOn.store(on); }
  bool IsEventLogOn() const { return m_eventLogOn.load(); }
  void SetEventLogOn(bool on) { m_eventLogOn.store(on); }
  bool IsOdbcLogOn() const { return m_odbcLogOn.load(); }
  void SetOdbcLogOn(bool on) { m_odbcLogOn.store(on); }
  bool IsSysLogOn() const { return m_sysLogOn.load(); }
  void SetSysLogOn(bool on) { m_sysLogOn.store(on); }

  // Waits without limit for the log semaphore, then feeds the switched-on destinations.
  void LogSystemMessage(const char* text, int32_t operatorGroupId);
  void LogAgentMessage(const TAgentSource& source, const char* text);

  // Appends the recent entries an operator may see: every one for operatorId 0, else those of
  // the given operator groups (the groups the operator belongs to); kind 0 any, 1 system,
  // 2 agent. Takes the log semaphore, then the XML log's lock, each with kLockTimeout; false,
  // appending nothing, when one is not had.
  bool CopyRecentEntries(TXmlSystemLog::TEntryList* list, int32_t operatorId,
                         std::span<const int32_t> operatorGroupIds, int32_t kind);

  // Prepares the event-log source and the ODBC table when they are switched on; a destination
  // that fails is switched off and the failure logged. An absent destination is left alone.
  void StartLogTargets();
  // A settings store's preparation of a target it switches on; true when the target is ready
  // or absent. The switches stay the caller's. The event log fails silently; the ODBC table
  // fails with the text to log: "Error while initializing ODBC logging. %s" with the reason.
  bool PrepareEventLog();
  bool PrepareOdbcLog(TString& failure);

  // Writes the XML log's queued lines (see TXmlSystemLog::Flush).
  void Flush(bool force) { m_xmlLog.Flush(force); }

  TXmlSystemLog& GetXmlLog() { return m_xmlLog; }
  // The log semaphore, for the shutdown barrier.
  platform::Semaphore& GetSemaphore() { return m_semaphore; }

  // For tests.
  void SetLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }

 private:
  // Runs one destination's call; a failure is logged to the file log and does not stop the
  // destinations after it. REQUIRES: the semaphore is held.
  template <typename F>
  void Guarded(const char* where, F&& call);
  // Runs prepare; when it throws, switches the destination off and logs failure (followed by
  // the exception's text for a TException).
  void StartTarget(std::atomic<bool>& on, const char* failure,
                   const std::function<void()>& prepare);
  // "%Y/%m/%d %H:%M:%S" of the current local time.
  TString FormatOdbcTime() const;

  const platform::Clock& m_clock;
  TXmlSystemLog m_xmlLog;
  platform::Semaphore m_semaphore{1, 1};
  IEventLogDestination* m_eventLog = nullptr;
  IOdbcLogDestination* m_odbcLog = nullptr;
  ISyslogDestination* m_syslog = nullptr;
  std::atomic<bool> m_fileLogOn{true};
  std::atomic<bool> m_eventLogOn{false};
  std::atomic<bool> m_odbcLogOn{false};
  std::atomic<bool> m_sysLogOn{false};
  std::chrono::milliseconds m_lockTimeout = kLockTimeout;
};

}  // namespace ov
