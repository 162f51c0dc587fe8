// TXmlSystemLog: the system log's main destination. Log lines are queued in memory and
// appended in batches to logs/systemlog.xml, which is moved to a dated name once it grows past
// 10 MiB; the last 100 lines stay in memory for the pages. The same class reads every log file
// of the folder back to answer searches (the pages and the command interface build instances
// of their own for that). Thread-safe: one lock (a semaphore) guards the lists and the file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TLogEntry.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Semaphore.h"

namespace ov {

class TXmlSystemLog {
 public:
  using TEntryList = TPtrArray<TRefPtr<TLogEntry>>;

  static constexpr std::chrono::milliseconds kLockTimeout{9000};
  // A file is rotated once a flush leaves it larger than this; exactly this size stays.
  static constexpr int64_t kRotateSize = 10485760;
  static constexpr int kRecentEntries = 100;
  // Lines kept while the file cannot be written; older ones are dropped and counted.
  static constexpr size_t kDefaultPendingLimit = 20000;
  static constexpr const char* kFileName = "systemlog.xml";
  static constexpr const char* kStylesheet = "systemlog.xsl";
  // The closing root line: a file that ends with it can be appended to.
  static constexpr std::string_view kClosingLine = "</TAVRIXLOG>\r\n";

  // logDirectory: the log folder; a missing trailing '/' is added. The folder (not its
  // parents) is created at the first write when it does not exist.
  TXmlSystemLog(int flushInterval, TString logDirectory,
                const platform::Clock& clock = platform::Clock::Real());
  ~TXmlSystemLog();
  TXmlSystemLog(const TXmlSystemLog&) = delete;
  TXmlSystemLog& operator=(const TXmlSystemLog&) = delete;

  // Queues a copy of the line, stamped with the current local time. The line is dropped when
  // the lock is not had within the time-out.
  void Add(const TLogEntry& entry);

  // Writes the queued lines when the interval has passed since the last flush (the first
  // request only starts the interval) or when force is set, then rotates a file larger than
  // kRotateSize. Lines that could not be written stay queued for the next flush.
  void Flush(bool force);

  // The recent lines, oldest first. REQUIRES: the caller holds GetLock().
  const TEntryList& GetRecentEntries() const { return m_recent; }
  platform::Semaphore& GetLock() { return m_lock; }

  // Appends the entries of every log file (oldest file first) whose time lies between from
  // and to ("YYYY-MM-DD HH:MM:SS"; only date and hour count) and whose fields contain the
  // given texts (null: no test; an empty field passes). False on a lock time-out or a time
  // text that is not six numbers.
  bool Search(TEntryList* list, const char* fromText, const char* toText, const char* messageText,
              const char* agentText, const char* objectText, const char* networkText);
  // As Search, for entries that contain text in their address, agent name, message or object
  // name (an empty text matches all) and belong to the object and agent (0: any).
  bool SearchByObject(TEntryList* list, const char* fromText, const char* toText, const char* text,
                      int32_t agentId, int32_t objectId);

  TString GetLogDirectory() const { return TString(m_directory); }
  TString GetLogFileName() const { return TString(m_directory + kFileName); }

  // Parses the text of one log file into entries in file order. With a time range, a file of
  // three or more items whose first and last dated items both lie before from or both after
  // to gives nothing. Survives any input.
  static void ParseLogText(std::string_view text, const std::time_t* from, const std::time_t* to,
                           std::vector<TRefPtr<TLogEntry>>* out);

  // For tests and tuning. The clock of the time stamps and the flush interval (the manager
  // hands its own on).
  void SetClock(const platform::Clock& clock) { m_clock.store(&clock); }
  // Set before the first flush; it must outlive this object.
  void SetFileSystem(platform::FileSystem& fileSystem) { m_fileSystem = &fileSystem; }
  void SetPendingLimit(size_t limit) { m_pendingLimit = limit; }
  void SetLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }
  void SetRotateSize(int64_t size) { m_rotateSize = size; }
  // The number of queued lines (takes the lock).
  size_t GetPendingCount();

 private:
  std::time_t Now() const;
  void WritePendingLocked(std::time_t now);
  void RotateIfLargeLocked(std::time_t now);
  // Moves path to the dated name of now, never over an existing file. False when it fails.
  bool MoveToDatedName(const std::string& path, std::time_t now);
  TRefPtr<TLogEntry> MakeStampedEntry(const TLogEntry& entry, std::time_t now) const;
  // Every *.xml file of the folder in time order: rotated files by the date in their names,
  // then the current file.
  std::vector<std::string> ListLogFiles() const;
  // The entries of every log file in the time range for which matches is true.
  bool SearchItems(TEntryList* list, const char* fromText, const char* toText,
                   const std::function<bool(const TLogEntry&)>& matches);
  bool CollectItems(const char* fromText, const char* toText, std::time_t* from, std::time_t* to,
                    std::vector<TRefPtr<TLogEntry>>* items);

  const int m_flushInterval;
  std::string m_directory;
  std::atomic<const platform::Clock*> m_clock;
  platform::FileSystem* m_fileSystem = &platform::FileSystem::Real();
  std::atomic<std::time_t> m_lastFlushTime{0};
  std::deque<TRefPtr<TLogEntry>> m_pending;
  TEntryList m_recent;
  size_t m_pendingLimit = kDefaultPendingLimit;
  int64_t m_rotateSize = kRotateSize;
  uint64_t m_droppedCount = 0;
  bool m_writeFailing = false;
  std::chrono::milliseconds m_lockTimeout = kLockTimeout;
  platform::Semaphore m_lock{1, 1};
};

}  // namespace ov
