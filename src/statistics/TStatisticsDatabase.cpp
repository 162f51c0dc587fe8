#include "statistics/TStatisticsDatabase.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/IPerfDataReader.h"
#include "core/IStatisticsContext.h"
#include "foundation/CaughtException.h"
#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "platform/ComputerName.h"

namespace ov {

namespace {

constexpr const char* kCurrentName = "current";
constexpr const char* kDataExtension = "kvr";
constexpr const char* kIndexExtension = "kvi";

TString WithSlash(const TString& folder) {
  if (folder.IsEmpty() || folder.Str().back() == '/') return folder;
  return folder + "/";
}

// The part of a name after its last "/".
std::string_view BaseName(const TString& name) {
  const std::string_view text = name.Str();
  const size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// The name up to and including its last "/".
TString FolderOf(const TString& name) {
  const std::string& text = name.Str();
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? TString() : TString(text.substr(0, slash + 1));
}

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kLowDiskMiB = 5;
constexpr double kLowMemoryMiB = 10.0;
constexpr size_t kFlushHistoryLength = 200;
constexpr int64_t kRateSpan = 3600;

}  // namespace

TStatisticsDatabase::TStatisticsDatabase(IStatisticsContext& context)
    : m_context(context), m_fileSystem(context.GetFileSystem()) {
  m_freeSpace = [&context](uint64_t& bytes) { return context.GetFreeDiskSpace(bytes); };
  m_availableMemory = [&context](double& megabytes) {
    IPerfDataReader* reader = context.GetPerfDataReader();
    std::string host;
    if (reader == nullptr || platform::GetComputerName(host) || host.empty()) return false;
    return reader->GetCounterValue(megabytes, TString(host), "Memory", "Available MBytes", "");
  };
}

TStatisticsDatabase::~TStatisticsDatabase() = default;

int64_t TStatisticsDatabase::NowSeconds() const { return m_context.NowSeconds(); }

bool TStatisticsDatabase::IsStatisticsDisabled() const { return m_context.IsStatisticsDisabled(); }

void TStatisticsDatabase::BuildParameterCatalogue() { m_catalogue.Build(m_context.GetLanguage()); }

TString TStatisticsDatabase::CurrentDataFileName(const TString& folder) {
  return TString::Formatted("%s%s.%s", WithSlash(folder).CStr(), kCurrentName, kDataExtension);
}

TString TStatisticsDatabase::CurrentIndexFileName(const TString& folder) {
  return TString::Formatted("%s%s.%s", WithSlash(folder).CStr(), kCurrentName, kIndexExtension);
}

bool TStatisticsDatabase::GetCurrentRecordManager(TRefPtr<TStatisticsRecordManager>& current) {
  TReadGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return false;
  current = m_current;
  return true;
}

TRefPtr<IStatisticsCollection> TStatisticsDatabase::GetCollection(uint32_t agentId,
                                                                   uint8_t type) {
  TWriteGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs) || !m_current) return nullptr;
  TStatisticsCollection* collection = m_current->FindCollection(agentId, type);
  if (collection == nullptr) {
    collection = new TStatisticsCollection(this, type, agentId);
    m_current->AddCollection(collection);
  }
  return TRefPtr<IStatisticsCollection>(collection);
}

void TStatisticsDatabase::PurgeAgents(const TPtrArray<uint32_t>& agentIds) {
  TWriteGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return;
  for (const TRefPtr<TStatisticsRecordManager>& archived : m_archived) {
    archived->RemoveUnknownAgents(agentIds);
  }
  if (m_current) m_current->RemoveUnknownAgents(agentIds);
}

bool TStatisticsDatabase::GetSizeReport(TString& text) {
  TReadGuard files(m_fileLock);
  if (!files.Lock(kLockTimeoutMs)) return false;
  TReadGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return false;

  const int flushes = static_cast<int>(m_flushHistory.size());
  const int entries = m_catalogue.GetCount();
  const int archived = m_archived.GetCount();
  const TString first = TString::Formatted(
      "History size %d (%d) b\nParameter size %d (%d) b\nCollection size %d (%d)\n",
      flushes * static_cast<int>(sizeof(TFlushRecord)), flushes,
      entries * static_cast<int>(sizeof(TStatisticsParameter)), entries,
      archived * static_cast<int>(sizeof(TStatisticsRecordManager)), archived);

  int historyBytes = 0;
  int pendingBytes = 0;
  int indexBytes = 0;
  auto count = [&](const TStatisticsRecordManager& manager) {
    for (int i = 0; i < manager.GetCollectionCount(); ++i) {
      TStatisticsCollection::TSizes sizes;
      if (!manager.GetCollectionAt(i)->GetSizes(sizes, kLockTimeoutMs)) continue;
      historyBytes += 8 * sizes.history;
      pendingBytes += 8 * sizes.pending;
      indexBytes += 4 * sizes.blocks;
    }
  };
  if (m_current) count(*m_current);
  for (const TRefPtr<TStatisticsRecordManager>& manager : m_archived) count(*manager);
  const TString second =
      TString::Formatted("Total size %d b, Agent Info size %d, Disk size %d, Index size %d\n",
                         historyBytes + pendingBytes + indexBytes, historyBytes, pendingBytes,
                         indexBytes);
  text = first + second;
  return true;
}

void TStatisticsDatabase::Log(const TString& text) const { m_context.LogSystemMessage(text, 0); }

TStatisticsRecordManager::TEnvironment TStatisticsDatabase::Environment() const {
  TStatisticsRecordManager::TEnvironment environment;
  environment.fileSystem = &m_fileSystem;
  environment.now = [this] { return NowSeconds(); };
  environment.log = [this](const TString& text) { Log(text); };
  environment.database = this;
  return environment;
}

TRefPtr<TStatisticsRecordManager> TStatisticsDatabase::MakeRecordManager(
    const TString& dataFileName, const TString& indexFileName) const {
  return MakeRef<TStatisticsRecordManager>(dataFileName, indexFileName, Environment());
}

bool TStatisticsDatabase::ListDataFiles(const TString& folder, TPtrArray<TString>& list) {
  std::string directory = folder.Str();
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return TFile::FindFiles(directory.c_str(), "*.kvr", &list);
}

bool TStatisticsDatabase::Open(const TString& folder) {
  TWriteGuard files(m_fileLock);
  if (!files.Lock(kLockTimeoutMs)) return false;
  TPtrArray<TString> dataFiles;
  if (ListDataFiles(folder, dataFiles)) LoadFiles(dataFiles);
  TWriteGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return false;
  if (!m_current) {
    m_current = MakeRecordManager(CurrentDataFileName(folder), CurrentIndexFileName(folder));
    // Files of an earlier run left no usable current pair: an empty one is made at once.
    if (dataFiles.GetCount() > 0) {
      m_current->WriteAll(CurrentDataFileName(folder), CurrentIndexFileName(folder));
    }
  }
  return true;
}

bool TStatisticsDatabase::LoadFiles(const TPtrArray<TString>& dataFiles) {
  TWriteGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return false;
  LoadFilesLocked(dataFiles);
  return true;
}

void TStatisticsDatabase::LoadFilesLocked(const TPtrArray<TString>& dataFiles) {
  for (const TString& dataFileName : dataFiles) {
    TRefPtr<TStatisticsRecordManager> manager =
        MakeRecordManager(dataFileName, TStatisticsRecordManager::IndexNameOf(dataFileName));
    manager->Load(dataFileName, true);
    // Told by the base name alone: the folder's path may hold the word too.
    const bool current = BaseName(dataFileName).find(kCurrentName) != std::string_view::npos;
    const bool closed = manager->GetStartTime() != 0 &&
                        manager->GetEndTime() != TStatisticsRecordManager::kOpen;
    if (current && closed) {
      // Left closed by an index rebuild or an interrupted rotation: it goes to its dated names.
      TString newData;
      TString newIndex;
      RotateFiles(FolderOf(dataFileName), manager->GetDataFileName(),
                  manager->GetIndexFileName(), newData, newIndex);
      manager->SetNames(newData, newIndex);
    } else if (current && !m_current) {
      manager->Load(dataFileName, false);
      manager->SetEndTime(TStatisticsRecordManager::kOpen);
      m_current = manager;
      continue;
    }
    m_archived.Add(manager);
  }
}

void TStatisticsDatabase::RotateFiles(const TString& folder, const TString& dataFileName,
                                      const TString& indexFileName, TString& newDataFileName,
                                      TString& newIndexFileName) {
  const std::time_t now = static_cast<std::time_t>(NowSeconds());
  std::tm local{};
  ::localtime_r(&now, &local);
  ++m_rotationCounter;
  const TString base = TString::Formatted(
      "%s%d%.2d%.2d_%.2d%.2d%.2d_%u.", WithSlash(folder).CStr(), local.tm_year + 1900,
      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
      m_rotationCounter);
  newDataFileName = base + kDataExtension;
  newIndexFileName = base + kIndexExtension;
  TFile file(TFileKey::BuiltIn(), m_fileSystem);
  file.Rename(dataFileName, newDataFileName);
  file.Rename(indexFileName, newIndexFileName);
}

void TStatisticsDatabase::RotateCurrent(const TString& folder, const TString& dataFileName,
                                        const TString& indexFileName) {
  // The list lock for the whole rewrite: an agent's new collection must not be added while
  // the list is walked, nor miss the new pair. Taken before the rename, so that a lock not had
  // leaves the pair as it is: the next flush appends to it and rotates it then.
  TWriteGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) {
    throw TException(TString::Formatted("The statistics list lock was not had in time to close "
                                        "%s",
                                        dataFileName.CStr()),
                     __FILE__, __LINE__);
  }
  TString newData;
  TString newIndex;
  RotateFiles(folder, dataFileName, indexFileName, newData, newIndex);
  TPtrArray<TString> rotated;
  rotated.Add(newData);
  LoadFilesLocked(rotated);
  m_current->SetStartTime(static_cast<uint32_t>(NowSeconds()));
  m_current->SetEndTime(TStatisticsRecordManager::kOpen);
  // The offsets point into the renamed file; the records not yet written stay pending and go
  // into the new one.
  for (int i = 0; i < m_current->GetCollectionCount(); ++i) {
    m_current->GetCollectionAt(i)->TrimBlockOffsets(0);
  }
  m_current->WriteAll(dataFileName, indexFileName);
}

bool TStatisticsDatabase::Flush(const TString& folder) {
  try {
    return WriteOut(folder);
  } catch (...) {
    m_context.LogCaughtException("the statistics flush");
    return false;
  }
}

bool TStatisticsDatabase::CheckResources() {
  uint64_t bytes = 0;
  bool known = false;
  try {
    known = m_freeSpace && m_freeSpace(bytes);
  } catch (...) {
    m_context.LogCaughtException("the free disk space check");
    known = false;
  }
  const uint64_t freeMiB = bytes / kMiB;
  if (!known || freeMiB >= kLowDiskMiB) {
    // Enough room again (or no figure): the next shortage mails again, and storage resumes.
    m_lowDiskAlert.store(false);
    m_recordStorageSuspended.store(false);
    return true;
  }
  try {
    if (!m_lowDiskAlert.load()) {
      const TString subject = "Orvanta - Low disk space alert";
      const TString text = TString::Formatted(
          "OVT host machine has less than %d mb free disk space.\nStatistical data save will be "
          "suspended until more disk space is available.\nRecord will be stored in memory "
          "until less than 10 mb free memory is available then records will be purged\n",
          static_cast<int>(freeMiB));
      m_lowDiskAlert.store(true);
      m_context.MailSystemAdministrators(subject, text);
      Log(text);
    }
  } catch (...) {
    // The guard's mail and log are a courtesy: the records stay in memory either way.
    m_context.LogCaughtException("the low disk space alert");
  }
  try {
    double available = 0;
    if (!m_recordStorageSuspended.load() && m_availableMemory && m_availableMemory(available)) {
      if (available < kLowMemoryMiB) {
        m_recordStorageSuspended.store(true);
        Log(TString::Formatted(
            "OVT host machine has %0.2f mb free memory, suspending record storage", available));
      } else {
        m_recordStorageSuspended.store(false);
      }
    }
  } catch (...) {
    m_context.LogCaughtException("the free memory check");
  }
  return false;
}

bool TStatisticsDatabase::WriteOut(const TString& folder) {
  TWriteGuard files(m_fileLock);
  if (!files.Lock(kLockTimeoutMs)) return false;
  const TString dataFileName = CurrentDataFileName(folder);
  const TString indexFileName = CurrentIndexFileName(folder);
  TRefPtr<TStatisticsRecordManager> current;
  {
    TReadGuard list(m_listLock);
    if (!list.Lock(kLockTimeoutMs)) return false;
    current = m_current;
  }
  if (!current) return true;
  if (!CheckResources()) return false;

  bool full = false;
  {
    // The collections are walked under the list lock: an agent's first store adds its
    // collection under it (GetCollection), and must not grow the list while it is walked.
    TReadGuard list(m_listLock);
    if (!list.Lock(kLockTimeoutMs)) return false;
    RecordFlushRate(static_cast<uint32_t>(NowSeconds()), current->GetPendingBytes());
    // A file someone made read-only must not stop the write.
    for (const TString& name : {dataFileName, indexFileName}) {
      platform::FileInfo info;
      if (!m_fileSystem.GetInfo(name.Str(), info)) {
        (void)m_fileSystem.ChangeMode(name.Str(), info.mode | S_IRUSR | S_IWUSR);
      }
    }
    current->WriteAll(dataFileName, indexFileName);
    full = current->GetStartTime() != 0 &&
           current->GetEndTime() != TStatisticsRecordManager::kOpen;
  }
  // The rotation takes the list lock itself, as a writer.
  if (full) RotateCurrent(folder, dataFileName, indexFileName);
  return true;
}

void TStatisticsDatabase::RecordFlushRate(uint32_t time, uint32_t bytes) {
  m_flushHistory.push_back({time, bytes});
  if (m_flushHistory.size() > kFlushHistoryLength) m_flushHistory.erase(m_flushHistory.begin());
  const int64_t span = static_cast<int64_t>(m_flushHistory.back().time) -
                       static_cast<int64_t>(m_flushHistory.front().time);
  if (span < kRateSpan) return;
  double total = 0;
  for (const TFlushRecord& record : m_flushHistory) total += record.bytes;
  m_bytesPerHour.store(static_cast<int32_t>(total / (static_cast<double>(span) / 3600.0)));
}

int TStatisticsDatabase::ReadRange(const TPtrArray<TRangeRequest>& requests,
                                   const TRangeBlockCollector& collector,
                                   TRangeProgress* progress) {
  // The list lock first, then the file lock with time-outs: a flush takes them the other way
  // round, so neither waits on the other for longer than these tries.
  TWriteGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return kReadLocked;
  TWriteGuard files(m_fileLock);
  bool locked = false;
  for (int attempt = 0; attempt < kReadLockTries && !locked; ++attempt) {
    locked = files.Lock(m_readLockTimeoutMs);
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(m_readLockPauseMs));
  }
  if (!locked) return kReadLocked;

  int64_t earliest = NowSeconds() + 1314000;
  int64_t latest = 0;
  for (const TRangeRequest& request : requests) {
    earliest = std::min(earliest, request.periodStart);
    latest = std::max(latest, request.periodEnd);
  }
  std::vector<TRefPtr<TStatisticsRecordManager>> chosen;
  auto load = [&](const TStatisticsRecordManager& source) {
    TRefPtr<TStatisticsRecordManager> fresh =
        MakeRecordManager(source.GetDataFileName(), source.GetIndexFileName());
    fresh->Load(source.GetDataFileName(), false);
    chosen.push_back(fresh);
  };
  for (const TRefPtr<TStatisticsRecordManager>& archived : m_archived) {
    const int32_t end = archived->GetEndTime();
    const bool endsBefore =
        end != 0 && end != TStatisticsRecordManager::kOpen && static_cast<uint32_t>(end) < earliest;
    if (endsBefore || static_cast<int64_t>(archived->GetStartTime()) > latest) continue;
    load(*archived);
  }
  if (m_current && latest > static_cast<int64_t>(m_current->GetStartTime())) load(*m_current);
  list.Unlock();

  // Each data file opened once for all requests, and the requested blocks read ahead in one
  // read where they lie close together, within one budget for the whole read.
  std::unordered_set<uint64_t> pairs;
  for (const TRangeRequest& request : requests) {
    pairs.insert(TStatisticsRecordManager::Key(request.agentId, request.parameterType));
  }
  size_t budget = kReadAheadBytes;
  std::vector<TStatisticsRecordManager::TRangeRead> reads;
  for (const TRefPtr<TStatisticsRecordManager>& manager : chosen) {
    reads.push_back(manager->BeginRangeRead(pairs, budget));
  }

  for (int index = 0; index < requests.GetCount(); ++index) {
    const TRangeRequest& request = requests[index];
    const int64_t from = std::max<int64_t>(0, request.periodStart - kReadLead);
    const int64_t to = std::max<int64_t>(0, request.periodEnd);
    for (size_t m = 0; m < chosen.size(); ++m) {
      const TRefPtr<TStatisticsRecordManager>& manager = chosen[m];
      if (progress != nullptr && progress->run && !progress->run->IsRunning()) return kReadOk;
      const int result = manager->ReadFromFile(
          reads[m], request.agentId, request.parameterType, static_cast<uint32_t>(from),
          static_cast<uint32_t>(std::min<int64_t>(to, 0xFFFFFFFFll)),
          [&](const std::vector<TStatSample>& samples, uint32_t first, uint32_t last) {
            if (!collector) return;
            TRangeBlock block;
            block.requestIndex = index;
            block.request = &request;
            block.samples = samples.data();
            block.count = static_cast<int>(samples.size());
            block.firstTime = first;
            block.lastTime = last;
            collector(block);
          });
      if (result == TStatisticsRecordManager::kReadNoFile) {
        Log(TString::Formatted(
            "Statistical database index file %s is missing. Report may miss data.",
            manager->GetIndexFileName().CStr()));
      } else if (result == TStatisticsRecordManager::kReadDamaged) {
        Log(TString::Formatted(
            "Statistical database index file %s is damaged. Report may miss data.",
            manager->GetIndexFileName().CStr()));
      }
    }
    if (progress != nullptr) {
      ++progress->done;
      if (progress->run && progress->total > 0) {
        progress->run->SetStatus(static_cast<uint32_t>(progress->done * 100 / progress->total));
      }
    }
  }
  return kReadOk;
}

bool TStatisticsDatabase::ReloadAndRecreate() {
  m_rebuilding.store(true);
  TWriteGuard files(m_fileLock);
  TWriteGuard list(m_listLock);
  if (!files.Lock(kLockTimeoutMs) || !list.Lock(kLockTimeoutMs)) {
    m_rebuilding.store(false);
    return false;
  }
  if (!m_context.IsTestingDisabled() && !m_context.AreActionsDisabled() &&
      !m_context.IsStatisticsDisabled()) {
    m_rebuilding.store(false);
    return false;
  }
  Log("Starting reloading and recreating statistical data, testing and actions are suspended "
      "during this operation, hold on!");
  std::vector<TRefPtr<TStatisticsRecordManager>> rebuilt;
  for (const TRefPtr<TStatisticsRecordManager>& archived : m_archived) {
    rebuilt.push_back(
        MakeRecordManager(archived->GetDataFileName(), archived->GetIndexFileName()));
  }
  if (m_current) {
    rebuilt.push_back(
        MakeRecordManager(m_current->GetDataFileName(), m_current->GetIndexFileName()));
  }
  list.Unlock();
  Log("Compiling list of all collections");
  int errors = 0;
  for (const TRefPtr<TStatisticsRecordManager>& manager : rebuilt) {
    const TString dataFileName = manager->GetDataFileName();
    const TString indexFileName = manager->GetIndexFileName();
    Log(TString::Formatted("Collection %s is about to be recreated", dataFileName.CStr()));
    Log(TString::Formatted("Deleting index file %s", indexFileName.CStr()));
    (void)m_fileSystem.Remove(indexFileName.Str());
    const bool loaded = manager->Load(dataFileName, true);
    if (!loaded) {
      ++errors;
      Log(TString::Formatted("Data file %s is damaged and cannot be loaded", dataFileName.CStr()));
    }
    if (BaseName(dataFileName).find(kCurrentName) != std::string_view::npos && m_current) {
      try {
        // As a rotation: the samples not yet flushed stay pending and start the new pair.
        RotateCurrent(FolderOf(dataFileName), dataFileName, indexFileName);
      } catch (const std::exception& e) {
        ++errors;
        Log(TString::Formatted("Data file %s could not be renamed: %s", dataFileName.CStr(),
                               e.what()));
      }
    }
    if (loaded) Log(TString::Formatted("Successfully restructured %s", dataFileName.CStr()));
  }
  if (errors == 0) {
    Log("Reload and recreation operation successful");
  } else {
    Log(TString::Formatted("Reload and recreation operation done, %d errors detected", errors));
  }
  m_rebuilding.store(false);
  return true;
}

std::vector<TString> TStatisticsDatabase::GetArchivedDataFileNames() {
  std::vector<TString> names;
  TReadGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return names;
  for (const TRefPtr<TStatisticsRecordManager>& manager : m_archived) {
    names.push_back(manager->GetDataFileName());
  }
  return names;
}

}  // namespace ov
