#include "statistics/TStatisticsCollection.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "platform/Clock.h"
#include "statistics/TStatisticsBytes.h"
#include "statistics/TStatisticsDatabase.h"

namespace ov {

namespace {
// A day of history plus the one extra sample a store may leave (an average and a marker
// arriving together); also the bound when such pairs keep arriving.
constexpr std::size_t kHistoryBound = TStatisticsCollection::kHistoryLength + 1;
}  // namespace

TStatisticsCollection::TStatisticsCollection(const TStatisticsDatabase* database, uint8_t type,
                                             uint32_t agentId)
    : m_database(database), m_agentId(agentId), m_type(type) {
  m_lastStoredTime = Now();
}

uint32_t TStatisticsCollection::Now() const {
  if (m_database != nullptr) return static_cast<uint32_t>(m_database->NowSeconds());
  return static_cast<uint32_t>(platform::Clock::Real().SystemSeconds());
}

template <typename List>
void TStatisticsCollection::AppendCompressed(const TStatisticsAverager& averager, List& list,
                                             uint8_t& runFlag) const {
  const float resolution = m_resolution.load();
  for (int i = 0; i < averager.GetOutputCount(); ++i) {
    const TStatSample& sample = averager.GetOutput(i);
    if (list.empty()) {
      runFlag = 0;
      list.push_back(sample);
      continue;
    }
    TStatSample& last = list.back();
    const bool close = std::fabs(last.value - sample.value) < resolution;
    if (runFlag != 0 && close) {
      last.time = sample.time;
    } else {
      list.push_back(sample);
    }
    runFlag = close ? 1 : 0;
  }
}

void TStatisticsCollection::StoreValue(int64_t time, float value) {
  if (m_database != nullptr && m_database->IsStatisticsDisabled()) return;
  const uint32_t sampleTime = static_cast<uint32_t>(time);
  TWriteGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return;
  const bool passThrough = m_passThrough.load();
  m_minute.SetPassThrough(passThrough);
  m_storage.SetPassThrough(passThrough);
  m_minute.Add(sampleTime, value);
  m_storage.Add(sampleTime, value);

  if (m_minute.GetOutputCount() > 0) {
    AppendCompressed(m_minute, m_history, m_historyRun);
    if (m_history.size() >= static_cast<std::size_t>(kHistoryLength)) m_history.pop_front();
    // One removal per store would let a series of value-and-gap pairs grow without end.
    while (m_history.size() > kHistoryBound) m_history.pop_front();
    m_minute.ClearOutputs();
  }

  const bool storing = m_storageEnabled.load();
  const uint32_t now = Now();
  if (m_storage.GetOutputCount() > 0) {
    const bool suspended = m_database != nullptr && m_database->IsRecordStorageSuspended();
    if (storing && !suspended) {
      AppendCompressed(m_storage, m_pending, m_pendingRun);
      m_lastStoredTime = now;
    }
    m_storage.ClearOutputs();
  }

  // Keeps a sign of life in the records at least every two storage intervals, also while
  // record storage is suspended.
  if (storing && static_cast<int32_t>(now - m_lastStoredTime) > 2 * m_storage.GetInterval() &&
      !m_history.empty()) {
    m_pending.push_back(m_history.back());
    m_lastStoredTime = now;
  }
}

int64_t TStatisticsCollection::GetNewestTime() const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(kLockTimeoutMs)) return 0;
  uint32_t newest = m_lastWrittenTime;
  if (!m_history.empty()) newest = std::max(newest, m_history.back().time);
  if (!m_pending.empty()) newest = std::max(newest, m_pending.back().time);
  return newest;
}

void TStatisticsCollection::SetStorageOpen(bool open) {
  if (open && !IsStorageEnabled()) {
    EnableStorage();
  } else if (!open && IsStorageEnabled()) {
    DisableStorage();
  }
}

template <typename List, typename T>
bool TStatisticsCollection::CopyList(const List& list, TPtrArray<T>& copy,
                                     uint32_t timeoutMs) const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(timeoutMs)) return false;
  for (const T& element : list) copy.Add(element);
  return true;
}

bool TStatisticsCollection::CopySamples(TPtrArray<TStatSample>& samples,
                                        uint32_t timeoutMs) const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(timeoutMs)) return false;
  m_history.ForEach([&samples](const TStatSample& sample) { samples.Add(sample); });
  return true;
}

bool TStatisticsCollection::CopyPending(TPtrArray<TStatSample>& samples,
                                        uint32_t timeoutMs) const {
  return CopyList(m_pending, samples, timeoutMs);
}

bool TStatisticsCollection::CopyBlockOffsets(TPtrArray<uint32_t>& offsets,
                                             uint32_t timeoutMs) const {
  return CopyList(m_blockOffsets, offsets, timeoutMs);
}

bool TStatisticsCollection::GetSizes(TSizes& sizes, uint32_t timeoutMs) const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(timeoutMs)) return false;
  sizes.history = static_cast<int>(m_history.size());
  sizes.pending = static_cast<int>(m_pending.size());
  sizes.blocks = static_cast<int>(m_blockOffsets.size());
  return true;
}

uint32_t TStatisticsCollection::GetEarliestPendingTime() const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return 0;
  uint32_t earliest = 0;
  for (const TStatSample& sample : m_pending) {
    if (earliest == 0 || sample.time < earliest) earliest = sample.time;
  }
  return earliest;
}

uint32_t TStatisticsCollection::GetLastStoredTime() const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return 0;
  return m_lastStoredTime;
}

uint32_t TStatisticsCollection::GetLastWrittenTime() const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return 0;
  return m_lastWrittenTime;
}

void TStatisticsCollection::SetLastWrittenTime(uint32_t time) {
  TWriteGuard guard(m_lock);
  if (guard.Lock(TReadWriteLock::kInfinite)) m_lastWrittenTime = time;
}

void TStatisticsCollection::AddBlockOffset(uint32_t offset) {
  TWriteGuard guard(m_lock);
  if (guard.Lock(TReadWriteLock::kInfinite)) m_blockOffsets.push_back(offset);
}

void TStatisticsCollection::ClearPending() {
  TWriteGuard guard(m_lock);
  if (guard.Lock(TReadWriteLock::kInfinite)) m_pending.clear();
}

void TStatisticsCollection::ClearPendingAndBlocks() {
  TWriteGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return;
  m_pending.clear();
  m_blockOffsets.clear();
}

int TStatisticsCollection::AppendPendingBlock(std::vector<uint8_t>& block) const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite) || m_pending.empty()) return 0;
  TStatisticsBytes::PutU32(block, kBlockMarker1);
  TStatisticsBytes::PutU32(block, kBlockMarker2);
  TStatisticsBytes::PutU32(block, static_cast<uint32_t>(m_pending.size()));
  TStatisticsBytes::PutU8(block, m_type);
  TStatisticsBytes::PutU32(block, m_agentId);
  for (const TStatSample& sample : m_pending) {
    TStatisticsBytes::PutU32(block, sample.time);
    TStatisticsBytes::PutF32(block, sample.value);
  }
  return static_cast<int>(m_pending.size());
}

void TStatisticsCollection::DropPending(int count) {
  TWriteGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite) || count <= 0) return;
  const std::size_t dropped = std::min(m_pending.size(), static_cast<std::size_t>(count));
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(dropped));
  // A sample that arrives next must not stretch one already on disk.
  m_pendingRun = 0;
}

void TStatisticsCollection::TrimBlockOffsets(int count) {
  TWriteGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite) || count < 0) return;
  if (m_blockOffsets.size() > static_cast<std::size_t>(count)) {
    m_blockOffsets.resize(static_cast<std::size_t>(count));
  }
}

int TStatisticsCollection::GetBlockCount() const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return 0;
  return static_cast<int>(m_blockOffsets.size());
}

std::vector<uint32_t> TStatisticsCollection::GetBlockOffsets() const {
  TReadGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return {};
  return m_blockOffsets;
}

void TStatisticsCollection::AppendIndexEntry(std::vector<uint8_t>& index) {
  TWriteGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return;
  TStatisticsBytes::PutU8(index, m_type);
  TStatisticsBytes::PutU32(index, m_agentId);
  TStatisticsBytes::PutU32(index, static_cast<uint32_t>(m_blockOffsets.size()));
  for (uint32_t offset : m_blockOffsets) TStatisticsBytes::PutU32(index, offset);
  if (!m_pending.empty()) m_lastWrittenTime = m_pending.back().time;
  TStatisticsBytes::PutU32(index, m_lastWrittenTime);
}

bool TStatisticsCollection::ReadIndexEntry(const uint8_t* bytes, size_t end, size_t& position,
                                           bool skipOffsets) {
  uint8_t type = 0;
  uint32_t agentId = 0;
  uint32_t blocks = 0;
  if (!TStatisticsBytes::GetU8(bytes, end, position, type) ||
      !TStatisticsBytes::GetU32(bytes, end, position, agentId) ||
      !TStatisticsBytes::GetU32(bytes, end, position, blocks)) {
    return false;
  }
  // Checked before anything is reserved: a damaged count must not allocate.
  if (blocks > (end - position) / 4) return false;
  std::vector<uint32_t> offsets;
  if (!skipOffsets) offsets.reserve(blocks);
  for (uint32_t i = 0; i < blocks; ++i) {
    uint32_t offset = 0;
    if (!TStatisticsBytes::GetU32(bytes, end, position, offset) || offset == 0xFFFFFFFFu) {
      return false;
    }
    if (!skipOffsets) offsets.push_back(offset);
  }
  uint32_t lastWritten = 0;
  if (!TStatisticsBytes::GetU32(bytes, end, position, lastWritten)) return false;
  TWriteGuard guard(m_lock);
  if (!guard.Lock(TReadWriteLock::kInfinite)) return false;
  m_type = type;
  m_agentId = agentId;
  m_blockOffsets = std::move(offsets);
  m_lastWrittenTime = lastWritten;
  return true;
}

bool TStatisticsCollection::ReadBlocks(TStatisticsBlockSource& source, uint32_t from,
                                       uint32_t to, const TBlockReader& reader) const {
  const std::vector<uint32_t> offsets = GetBlockOffsets();
  const int64_t length = source.GetLength();
  std::vector<TStatSample> kept;
  for (uint32_t offset : offsets) {
    if (length < 0 || static_cast<int64_t>(offset) >= length ||
        length - static_cast<int64_t>(offset) < kBlockHeaderSize) {
      return false;
    }
    const uint8_t* header = source.Read(offset, kBlockHeaderSize);
    if (header == nullptr) return false;
    const uint32_t count = TStatisticsBytes::U32At(header + 8);
    if (TStatisticsBytes::U32At(header) != kBlockMarker1 ||
        TStatisticsBytes::U32At(header + 4) != kBlockMarker2 || header[12] != m_type ||
        TStatisticsBytes::U32At(header + 13) != m_agentId) {
      return false;
    }
    const int64_t room = length - static_cast<int64_t>(offset) - kBlockHeaderSize;
    if (static_cast<int64_t>(count) > room / 8) return false;
    const uint8_t* raw = nullptr;
    if (count > 0) {
      raw = source.Read(static_cast<int64_t>(offset) + kBlockHeaderSize, size_t{count} * 8);
      if (raw == nullptr) return false;
    }
    uint32_t first = 0xFFFFFFFFu;
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const TStatSample sample{TStatisticsBytes::U32At(raw + 8 * i),
                               TStatisticsBytes::F32At(raw + 8 * i + 4)};
      if (from != 0 && sample.time < from) continue;
      if (to != 0 && sample.time > to) continue;
      kept.push_back(sample);
      first = std::min(first, sample.time);
      last = std::max(last, sample.time);
    }
    if (reader) reader(kept, first, last);
    kept.clear();
  }
  return true;
}

void TStatisticsCollection::CopyFrom(const TStatisticsCollection& other) {
  if (&other == this) return;
  // Taken one after the other: the copy is a fresh working collection nobody else holds yet.
  TReadGuard theirs(other.m_lock);
  if (!theirs.Lock(TReadWriteLock::kInfinite)) return;
  m_historyRun = other.m_historyRun;
  m_pendingRun = other.m_pendingRun;
  m_minute = other.m_minute;
  m_storage = other.m_storage;
  m_resolution.store(other.m_resolution.load());
  m_lastWrittenTime = other.m_lastWrittenTime;
  m_passThrough.store(other.m_passThrough.load());
  m_type = other.m_type;
  m_agentId = other.m_agentId;
  m_blockOffsets = other.m_blockOffsets;
  m_pending = other.m_pending;
  m_storageEnabled.store(other.m_storageEnabled.load());
}

}  // namespace ov
