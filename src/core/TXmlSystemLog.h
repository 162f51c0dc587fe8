// TXmlSystemLog: the system log's main destination. Log lines are queued in memory and
// appended in batches to logs/systemlog.xml, which is moved to a dated name once it grows past
// 10 MiB; the last 100 lines stay in memory for the pages. The same class reads every log file
// of the folder back to answer searches, on a reader of its own (MakeReader) so that logging
// threads never wait while a search reads. Thread-safe: one lock (a semaphore) guards the
// lists and the file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <set>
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
  // The newest matches a search keeps: a search over a year of files must not hold them all.
  static constexpr size_t kMaxSearchMatches = 1000;

  // What narrows a search besides its period and texts, and what it found.
  struct TSearchScope {
    // An operator limited to his own objects: only entries of these object ids; lines of no
    // object (system lines, id 0) never pass. Null: every entry. Applied before the cap.
    const std::set<int32_t>* objectIds = nullptr;
    // The newest matches kept (time order); older ones are only counted.
    size_t maxMatches = kMaxSearchMatches;
    // Out: every match, those the cap left out included.
    size_t matchCount = 0;
  };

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

  // A reader over this log's folder for one search. Its lock is its own, so logging threads
  // never wait while it reads; its searches first write this log's queued lines (holding this
  // log's lock only while they write), since the file is written at most once a minute and a
  // line of the last minute would otherwise not be found. It must not outlive this log.
  std::unique_ptr<TXmlSystemLog> MakeReader();

  // Appends the entries of every log file, read one file at a time in time order (oldest
  // first), whose time lies between from and to ("YYYY-MM-DD HH:MM:SS"; only date and hour
  // count) and whose fields contain the given texts (null: no test; an empty field passes).
  // Keeps the newest scope->maxMatches matches (kMaxSearchMatches without a scope), oldest
  // first. False on a lock time-out or a time text that is not six numbers.
  bool Search(TEntryList* list, const char* fromText, const char* toText, const char* messageText,
              const char* agentText, const char* objectText, const char* networkText,
              TSearchScope* scope = nullptr);
  // As Search, for entries that contain text in their address, agent name, message or object
  // name (an empty text matches all) and belong to the object and agent (0: any).
  bool SearchByObject(TEntryList* list, const char* fromText, const char* toText, const char* text,
                      int32_t agentId, int32_t objectId, TSearchScope* scope = nullptr);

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
                   const std::function<bool(const TLogEntry&)>& matches, TSearchScope* scope);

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
  // A reader's live log, whose queued lines a search writes first (null: this is no reader).
  TXmlSystemLog* m_writer = nullptr;
  platform::Semaphore m_lock{1, 1};
};

}  // namespace ov
