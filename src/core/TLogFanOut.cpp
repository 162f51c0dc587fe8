#include "core/TLogFanOut.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <functional>

#include "core/TSemaphoreGuard.h"
#include "foundation/CaughtException.h"
#include "foundation/TException.h"
#include "foundation/TTime.h"

namespace ov {

namespace {}  // namespace

// The semaphore is held: the failure goes straight into the file log, never through the
// destinations again.
template <typename F>
void TLogFanOut::Guarded(const char* where, F&& call) {
  try {
    call();
  } catch (...) {
    LogCaughtException(where, [this](const TString& line) {
      if (!m_fileLogOn.load()) return;
      TLogEntry entry;
      entry.m_kind = TLogEntry::kSystemMessage;
      entry.m_message = line;
      m_xmlLog.Add(entry);
    });
  }
}

TLogFanOut::TLogFanOut(const TString& logDirectory, const platform::Clock& clock)
    : m_clock(clock), m_xmlLog(kFlushInterval, logDirectory, clock) {}

TString TLogFanOut::FormatOdbcTime() const {
  const TTime time(std::chrono::system_clock::to_time_t(m_clock.SystemNow()));
  return TString::Formatted("%d/%02d/%02d %02d:%02d:%02d", time.GetYear() + 1900,
                            time.GetMonth() + 1, time.GetDay(), time.GetHour(), time.GetMinute(),
                            time.GetSecond());
}

void TLogFanOut::LogSystemMessage(const char* text, int32_t operatorGroupId) {
  if (text == nullptr) text = "";
  TSemaphoreGuard hold(m_semaphore);
  if (m_fileLogOn.load()) {
    TLogEntry entry;
    entry.m_kind = TLogEntry::kSystemMessage;
    entry.m_message = text;
    entry.m_operatorGroupId = operatorGroupId;
    m_xmlLog.Add(entry);
  }
  if (m_eventLogOn.load() && m_eventLog != nullptr) {
    Guarded("the event log", [&] { m_eventLog->ReportSystemMessage(text); });
  }
  if (m_odbcLogOn.load() && m_odbcLog != nullptr) {
    Guarded("the ODBC log",
            [&] { m_odbcLog->InsertLogLine(FormatOdbcTime(), "SYSTEM", "", text); });
  }
  if (m_sysLogOn.load() && m_syslog != nullptr) {
    Guarded("the syslog client", [&] { m_syslog->SendSystemMessage(text); });
  }
}

void TLogFanOut::LogAgentMessage(const TAgentSource& source, const char* text) {
  if (text == nullptr) text = "";
  TSemaphoreGuard hold(m_semaphore);
  if (m_fileLogOn.load()) {
    TLogEntry entry;
    entry.m_kind = TLogEntry::kAgentMessage;
    entry.m_networkName = source.networkName;
    entry.m_objectAddress = source.objectAddress;
    entry.m_objectName = source.objectName;
    entry.m_agentName = source.agentName;
    entry.m_message = text;
    entry.m_objectId = source.objectId;
    entry.m_agentId = source.agentId;
    entry.m_operatorGroupId = source.operatorGroupId;
    m_xmlLog.Add(entry);
  }
  const bool eventLog = m_eventLogOn.load() && m_eventLog != nullptr;
  const bool odbcLog = m_odbcLogOn.load() && m_odbcLog != nullptr;
  TString objectText;
  if (eventLog || odbcLog) {
    objectText =
        TString::Formatted("%s (%s)", source.objectName.CStr(), source.objectAddress.CStr());
  }
  if (eventLog) {
    Guarded("the event log",
            [&] { m_eventLog->ReportAgentMessage(objectText, source.agentName, text); });
  }
  if (odbcLog) {
    Guarded("the ODBC log", [&] {
      m_odbcLog->InsertLogLine(FormatOdbcTime(), objectText, source.agentName, text);
    });
  }
  if (m_sysLogOn.load() && m_syslog != nullptr) {
    Guarded("the syslog client", [&] {
      const TString line =
          TString::Formatted("%s - %s - %s : %s", source.objectName.CStr(),
                             source.objectAddress.CStr(), source.agentName.CStr(), text);
      m_syslog->SendAgentMessage(line);
    });
  }
}

bool TLogFanOut::CopyRecentEntries(TXmlSystemLog::TEntryList* list, int32_t operatorId,
                                   std::span<const int32_t> operatorGroupIds, int32_t kind) {
  TSemaphoreGuard hold(m_semaphore, m_lockTimeout);
  if (!hold.IsHeld()) return false;
  TSemaphoreGuard xmlLock(m_xmlLog.GetLock(), m_lockTimeout);
  if (!xmlLock.IsHeld()) return false;
  for (const TRefPtr<TLogEntry>& entry : m_xmlLog.GetRecentEntries()) {
    if (kind != TLogEntry::kAnyKind && kind != entry->m_kind) continue;
    if (operatorId != 0 && std::find(operatorGroupIds.begin(), operatorGroupIds.end(),
                                     entry->m_operatorGroupId) == operatorGroupIds.end()) {
      continue;
    }
    list->Add(entry);
  }
  return true;
}

bool TLogFanOut::PrepareEventLog() {
  if (m_eventLog == nullptr) return true;
  try {
    m_eventLog->RegisterEventSource();
    return true;
  } catch (...) {
    return false;
  }
}

bool TLogFanOut::PrepareOdbcLog(TString& failure) {
  if (m_odbcLog == nullptr) return true;
  try {
    m_odbcLog->CreateLogDatabase();
    return true;
  } catch (const TException& e) {
    failure = TString::Formatted("Error while initializing ODBC logging. %s", e.GetText().CStr());
  } catch (const std::exception& e) {
    failure = TString::Formatted("Error while initializing ODBC logging. %s", e.what());
  } catch (...) {
    failure = "Unknown error while initializing ODBC logging.";
  }
  return false;
}

void TLogFanOut::StartTarget(std::atomic<bool>& on, const char* failure,
                             const std::function<void()>& prepare) {
  try {
    prepare();
  } catch (const TException& e) {
    on.store(false);
    LogSystemMessage(TString::Formatted("%s %s", failure, e.GetText().CStr()), 0);
  } catch (...) {
    on.store(false);
    LogSystemMessage(failure, 0);
  }
}

void TLogFanOut::StartLogTargets() {
  if (m_eventLogOn.load() && m_eventLog != nullptr) {
    StartTarget(m_eventLogOn, "Cannot not start event log.",
                [this] { m_eventLog->RegisterEventSource(); });
  }
  if (m_odbcLogOn.load() && m_odbcLog != nullptr) {
    StartTarget(m_odbcLogOn, "Cannot not start ODBC log.",
                [this] { m_odbcLog->CreateLogDatabase(); });
  }
}

}  // namespace ov
