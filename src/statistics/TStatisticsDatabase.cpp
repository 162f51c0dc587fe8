#include "statistics/TStatisticsDatabase.h"

#include "core/TTavrixCore.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

namespace {

constexpr const char* kCurrentName = "current";
constexpr const char* kDataExtension = "kvr";
constexpr const char* kIndexExtension = "kvi";

TString WithSlash(const TString& folder) {
  if (folder.IsEmpty() || folder.Str().back() == '/') return folder;
  return folder + "/";
}

}  // namespace

TStatisticsDatabase::TStatisticsDatabase(TTavrixCore& core) : m_core(core) {}

TStatisticsDatabase::~TStatisticsDatabase() = default;

int64_t TStatisticsDatabase::NowSeconds() const { return m_core.NowSeconds(); }

bool TStatisticsDatabase::IsStatisticsDisabled() const { return m_core.IsStatisticsDisabled(); }

void TStatisticsDatabase::BuildParameterCatalogue() { m_catalogue.Build(m_core.GetLanguage()); }

TString TStatisticsDatabase::CurrentDataFileName(const TString& folder) {
  return TString::Formatted("%s%s.%s", WithSlash(folder).CStr(), kCurrentName, kDataExtension);
}

TString TStatisticsDatabase::CurrentIndexFileName(const TString& folder) {
  return TString::Formatted("%s%s.%s", WithSlash(folder).CStr(), kCurrentName, kIndexExtension);
}

bool TStatisticsDatabase::Open(const TString& folder) {
  TWriteGuard files(m_fileLock);
  if (!files.Lock(kLockTimeoutMs)) return false;
  TRefPtr<TStatisticsRecordManager> current = MakeRef<TStatisticsRecordManager>(
      CurrentDataFileName(folder), CurrentIndexFileName(folder));
  TWriteGuard list(m_listLock);
  if (!list.Lock(kLockTimeoutMs)) return false;
  m_current = current;
  return true;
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

void TStatisticsDatabase::Flush(const TString&) {}

void TStatisticsDatabase::ReloadAndRecreate() {}

int TStatisticsDatabase::ReadRange(const TPtrArray<TRangeRequest>&, const TRangeCollector&) {
  return kReadOk;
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

}  // namespace ov
