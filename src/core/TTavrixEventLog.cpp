#include "core/TTavrixEventLog.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

#include "foundation/TException.h"
#include "platform/ComputerName.h"
#include "platform/EventLog.h"
#include "platform/EventStore.h"
#include "platform/FileSystem.h"
#include "platform/LocalHost.h"

namespace ov {

namespace {

const char kUnit[] = "TTavrixEventLog";
const char kApplicationLog[] = "Application";

std::string LocalComputerName() {
  std::string name;
  if (platform::GetComputerName(name) || name.empty()) return "localhost";
  return name;
}

}  // namespace

TTavrixEventLog::TTavrixEventLog(TString storeFolder) : m_storeFolder(std::move(storeFolder)) {}

TTavrixEventLog::~TTavrixEventLog() { Close(); }

void TTavrixEventLog::RegisterEventSource() {
  // Syslog needs no registered source; the store's folder is made here so that a folder that
  // cannot be made switches the destination off at start-up, as a failed registration does.
  platform::FileSystem& files = platform::FileSystem::Real();
  if (files.MakeDirectory(m_storeFolder.Str(), 0700)) {
    throw TException("Could not create the registry key", kUnit, __LINE__);
  }
  // The application log must take records: a store that cannot be written switches the
  // destination off now rather than failing every report later.
  platform::File log;
  const std::string path = m_storeFolder.Str() + "/" + kApplicationLog + ".evt";
  if (files.Open(path, O_WRONLY | O_APPEND | O_CREAT, 0600, false, log)) {
    throw TException("cannot open eventlog", kUnit, __LINE__);
  }
  files.Close(log);
}

void TTavrixEventLog::Report(std::uint32_t type, std::uint32_t eventId, const TString& text,
                             const char* registerError) {
  (void)registerError;
  platform::WriteEventLog(kSource, static_cast<platform::EventType>(type), text.CStr());
  platform::EventRecord record;
  record.timeWritten = static_cast<std::int64_t>(std::time(nullptr));
  record.eventType = type;
  record.eventId = eventId;
  record.source = kSource;
  record.computer = LocalComputerName();
  record.message = std::string(text.CStr()) + "\r\n";
  if (platform::AppendEventRecord(m_storeFolder.CStr(), kApplicationLog, &record)) {
    throw TException("Error reporting event to eventlog", kUnit, __LINE__);
  }
}

void TTavrixEventLog::ReportSystemMessage(const char* text) {
  Report(4, kSystemEventId, text != nullptr ? text : "", "cannot open eventlog");
}

void TTavrixEventLog::ReportAgentMessage(const char* objectText, const char* agentName,
                                         const char* text) {
  Report(1, kAgentEventId,
         TString::Formatted("%s - %s - %s", objectText != nullptr ? objectText : "",
                            agentName != nullptr ? agentName : "", text != nullptr ? text : ""),
         "Could not register the event source.");
}

void TTavrixEventLog::Open(const TString& machineName, const TString& logName) {
  Close();
  m_machineName = machineName;
  m_logName = logName;
  TString machine = machineName;
  while (machine.GetLength() > 0 && machine[0] == '\\') {
    machine = TString(std::string_view(machine.CStr() + 1));
  }
  if (!platform::IsLocalHost(machine.Str())) {
    throw TException(
        TString::Formatted("failed to open eventlog %s, the event log of another machine is not "
                           "supported on this platform",
                           logName.CStr()),
        kUnit, __LINE__);
  }
  // The three standard logs always exist (the server writes to "Application"); any other
  // log only once something has been written to it.
  const bool standard = logName == "Application" || logName == "System" || logName == "Security";
  if (!platform::IsValidEventLogName(logName.CStr()) ||
      (!standard && !platform::EventLogExists(m_storeFolder.Str(), logName.Str()))) {
    throw TException(TString::Formatted("failed to open eventlog %s", logName.CStr()), kUnit,
                     __LINE__);
  }
  m_open = true;
}

void TTavrixEventLog::Close() { m_open = false; }

void TTavrixEventLog::RequireOpen(const char* text) const {
  if (!m_open) {
    throw TException(TString::Formatted("%s %s", text, m_logName.CStr()), kUnit, __LINE__);
  }
}

void TTavrixEventLog::Clear(const TString& backupFileName) {
  if (!m_open) {
    throw TException("Cannot clear eventlog, no event log is open", kUnit, __LINE__);
  }
  if (platform::Error e = platform::ClearEventLog(m_storeFolder.Str(), m_logName.Str(),
                                                  backupFileName.Str())) {
    throw TException(TString::Formatted("Cannot clear eventlog, %s", e.Text().c_str()), kUnit,
                     __LINE__);
  }
}

std::uint32_t TTavrixEventLog::GetLastRecordNumber() {
  RequireOpen("failed to read the eventlog");
  std::uint32_t oldest = 0;
  std::uint32_t count = 0;
  if (platform::GetEventLogRange(m_storeFolder.CStr(), m_logName.CStr(), &oldest, &count)) {
    throw TException(TString::Formatted("failed to read the eventlog %s", m_logName.CStr()),
                     kUnit, __LINE__);
  }
  return oldest + count == 0 ? 0 : oldest + count - 1;
}

bool TTavrixEventLog::ReadRecords(std::uint32_t stopRecord,
                                  TPtrArray<TRefPtr<TEventLogRecord>>& list,
                                  std::int32_t eventCode, bool withTexts) {
  if (!m_open) {
    return false;
  }
  std::vector<platform::EventRecord> records;
  if (platform::ReadEventRecords(m_storeFolder.CStr(), m_logName.CStr(), &records)) {
    return false;
  }
  for (const platform::EventRecord& r : records) {
    if (r.recordNumber == stopRecord) {
      return true;
    }
    const std::uint32_t code = r.eventId & 0xFFFF;
    if (eventCode != kAnyEventCode && static_cast<std::uint32_t>(eventCode) != code) {
      continue;
    }
    // The system's own events are never handed back.
    if (r.source.find(kSource) != std::string::npos) {
      continue;
    }
    TRefPtr<TEventLogRecord> record(new TEventLogRecord);
    record->m_eventType = r.eventType;
    record->m_eventCode = code;
    record->m_category = r.category;
    record->m_source = TString(r.source);
    record->m_computer = TString(r.computer);
    record->m_user = TString(r.user);
    record->m_time = FormatEventTime(r.timeWritten);
    if (withTexts) {
      std::string message;
      size_t start = 0;
      while (start <= r.message.size()) {
        size_t end = r.message.find_first_of("\r\n", start);
        if (end == std::string::npos) {
          end = r.message.size();
        }
        if (end > start) {
          message.append(r.message, start, end - start);
          message += '\n';
        }
        start = end + 1;
      }
      record->m_message = TString(message);
    }
    list.Add(record);
  }
  return true;
}

TString TTavrixEventLog::FormatEventTime(std::int64_t timeWritten) {
  const std::time_t t = static_cast<std::time_t>(timeWritten);
  std::tm local{};
  localtime_r(&t, &local);
  return TString::Formatted("%04d/%02d/%02d   %02d:%02d:%02d", local.tm_year + 1900,
                            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
}

}  // namespace ov
