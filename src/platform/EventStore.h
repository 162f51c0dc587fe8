// The readable side of the system's event log (in place of the Windows event log's
// OpenEventLog / ReadEventLog / ClearEventLog / GetOldestEventLogRecord): one file per log
// ("<folder>/<log>.evt"), records numbered from 1 upwards, read back newest first. Each log
// is bounded (kMaxLogBytes): an append that would pass the bound drops the oldest records, as
// event logs overwrite them. A damaged file is read up to its first incomplete record.
// Processes and threads are serialised by an advisory lock on the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

struct EventRecord {
  std::uint32_t recordNumber = 0;  // given by AppendEventRecord
  std::int64_t timeWritten = 0;    // seconds since 1970, UTC
  std::uint32_t eventType = 0;     // 1 error, 2 warning, 4 information, 8, 16 audits
  std::uint32_t eventId = 0;
  std::uint32_t category = 0;
  std::string source;
  std::string computer;
  std::string user;
  std::string message;
};

inline constexpr std::uint64_t kMaxLogBytes = 1024 * 1024;

// A log name holds letters, digits, blanks, '-' and '_' only (it names a file).
bool IsValidEventLogName(const std::string& log);

// True when the store holds a file for the log (a valid name only).
bool EventLogExists(const std::string& folder, const std::string& log);

// Appends the record under the next number (set in *record).
Error AppendEventRecord(const std::string& folder, const std::string& log, EventRecord* record);
// Every record of the log, newest first; an absent log holds none.
Error ReadEventRecords(const std::string& folder, const std::string& log,
                       std::vector<EventRecord>* newestFirst);
// Oldest record number and count (0, 0 for an empty log).
Error GetEventLogRange(const std::string& folder, const std::string& log,
                       std::uint32_t* oldest, std::uint32_t* count);
// Removes every record; numbering starts again at 1. With a backup name, the log's file is
// first copied to a new file (mode 0600) of that name beside it: only the name's last part
// (after any '/' or '\\') counts, so a backup never lands outside the store's folder, and a
// file already there is never overwritten: the clear then fails and clears nothing.
Error ClearEventLog(const std::string& folder, const std::string& log,
                    const std::string& backupName = "");
// The path the backup of that name is written to; empty for a name without a usable last
// part ("", "dir/", "..").
std::string EventLogBackupPath(const std::string& folder, const std::string& backupName);

}  // namespace ov::platform
