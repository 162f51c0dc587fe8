// TTavrixEventLog: the system's way into the event log. Reports go to syslog under the
// product name and, for reading back, into the local event store (platform/EventStore.h) under
// the source "Orvanta"; the reader never returns those. Open/ReadRecords/Clear work on logs of
// the local store; another machine's log is not supported on this platform. Failures throw
// TException. The report operations use no field, so one instance may report from any thread;
// a reading instance belongs to one thread.
#pragma once

#include <cstdint>

#include "core/IEventLogDestination.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

// One event read from a log.
class TEventLogRecord : public TRefCounted {
 public:
  TString m_time;  // local, "YYYY/MM/DD   HH:MM:SS"
  TString m_source;
  TString m_computer;
  TString m_user;
  TString m_message;  // empty unless texts were asked for; each line ends in '\n'
  std::uint32_t m_eventType = 0;
  std::uint32_t m_eventCode = 0;  // low 16 bits of the event id
  std::uint32_t m_category = 0;
};

class TTavrixEventLog final : public IEventLogDestination {
 public:
  static constexpr const char* kSource = "Orvanta";
  static constexpr std::uint32_t kSystemEventId = 0x40000000;
  static constexpr std::uint32_t kAgentEventId = 0xC0000002;
  static constexpr std::int32_t kAnyEventCode = -1;

  // storeFolder: the event store's folder (the server passes "eventlog" in its root folder).
  explicit TTavrixEventLog(TString storeFolder = "eventlog");
  ~TTavrixEventLog() override;
  TTavrixEventLog(const TTavrixEventLog&) = delete;
  TTavrixEventLog& operator=(const TTavrixEventLog&) = delete;

  void RegisterEventSource() override;
  void ReportSystemMessage(const char* text) override;
  void ReportAgentMessage(const char* objectText, const char* agentName,
                          const char* text) override;

  void Open(const TString& machineName, const TString& logName);
  void Close();
  // With a backup file name, the log is first saved into a new file of that base name in the
  // store's folder; an existing file is not overwritten (the clear fails, nothing is cleared).
  void Clear(const TString& backupFileName = TString());
  std::uint32_t GetLastRecordNumber();
  // Appends the records newer than stopRecord, newest first, to list; only those whose event
  // id has eventCode in its low 16 bits unless it is kAnyEventCode. False on a read error.
  bool ReadRecords(std::uint32_t stopRecord, TPtrArray<TRefPtr<TEventLogRecord>>& list,
                   std::int32_t eventCode, bool withTexts);

  // "%04d/%02d/%02d   %02d:%02d:%02d" of a UTC time in local time.
  static TString FormatEventTime(std::int64_t timeWritten);

 private:
  void Report(std::uint32_t type, std::uint32_t eventId, const TString& text,
              const char* registerError);
  void RequireOpen(const char* text) const;

  TString m_storeFolder;
  bool m_open = false;
  TString m_logName;
  TString m_machineName;
};

}  // namespace ov
