#include "statistics/TStatisticsRecordManager.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>

#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "platform/Clock.h"
#include "statistics/TStatisticsBytes.h"

namespace ov {

TStatisticsCollection* TStatisticsRecordManager::FindCollection(uint32_t agentId,
                                                                uint8_t type) const {
  const auto found = m_byPair.find(Key(agentId, type));
  return found != m_byPair.end() ? found->second : nullptr;
}

void TStatisticsRecordManager::AddCollection(TStatisticsCollection* collection) {
  if (collection == nullptr) return;
  m_collections.Add(TRefPtr<TStatisticsCollection>(collection));
  m_byPair.emplace(Key(collection->GetAgentId(), collection->GetType()), collection);
}

void TStatisticsRecordManager::RemoveUnknownAgents(const TPtrArray<uint32_t>& agentIds) {
  const std::unordered_set<uint32_t> known(agentIds.begin(), agentIds.end());
  TPtrArray<TRefPtr<TStatisticsCollection>> kept;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    if (known.count(collection->GetAgentId()) != 0) kept.Add(collection);
  }
  m_collections = std::move(kept);
  m_byPair.clear();
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    m_byPair.emplace(Key(collection->GetAgentId(), collection->GetType()), collection.Get());
  }
}

uint32_t TStatisticsRecordManager::GetEarliestPendingTime() const {
  uint32_t earliest = 0;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    const uint32_t time = collection->GetEarliestPendingTime();
    if (time != 0 && (earliest == 0 || time < earliest)) earliest = time;
  }
  return earliest;
}

uint32_t TStatisticsRecordManager::GetPendingBytes() const {
  uint32_t bytes = 0;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    TStatisticsCollection::TSizes sizes;
    if (collection->GetSizes(sizes, TReadWriteLock::kInfinite)) {
      bytes += 8 * static_cast<uint32_t>(sizes.pending);
    }
  }
  return bytes + static_cast<uint32_t>(m_indexFileName.GetLength()) + 8;
}


TString TStatisticsRecordManager::IndexNameOf(const TString& dataFileName) {
  std::string name = dataFileName.Str();
  name.resize(name.size() >= 3 ? name.size() - 3 : 0);
  return TString(name + "kvi");
}

int64_t TStatisticsRecordManager::Now() const {
  if (m_environment.now) return m_environment.now();
  return platform::Clock::Real().SystemSeconds();
}

void TStatisticsRecordManager::Log(const TString& text) const {
  if (m_environment.log) m_environment.log(text);
}

void TStatisticsRecordManager::ClearCollections() {
  m_collections = TPtrArray<TRefPtr<TStatisticsCollection>>();
  m_byPair.clear();
}

TStatisticsCollection* TStatisticsRecordManager::FindOrAddCollection(uint32_t agentId,
                                                                     uint8_t type) {
  TStatisticsCollection* collection = FindCollection(agentId, type);
  if (collection == nullptr) {
    collection = new TStatisticsCollection(m_environment.database, type, agentId);
    AddCollection(collection);
  }
  return collection;
}

TString TStatisticsRecordManager::ComputeDigest(const uint8_t* bytes, size_t size) {
  CryptoPP::Weak::MD5 md5;
  uint8_t digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.CalculateDigest(digest, bytes, size);
  std::string text;
  text.reserve(47);
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < sizeof digest; ++i) {
    if (i != 0) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return TString(std::move(text));
}

std::vector<uint8_t> TStatisticsRecordManager::BuildIndex() {
  std::vector<uint8_t> index;
  TStatisticsBytes::PutU32(index, static_cast<uint32_t>(m_collections.GetCount()));
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    collection->AppendIndexEntry(index);
  }
  if (m_startTime == 0) m_startTime = GetEarliestPendingTime();
  TStatisticsBytes::PutU32(index, m_startTime);
  TStatisticsBytes::PutU32(index, static_cast<uint32_t>(m_endTime));
  const TString digest = ComputeDigest(index.data(), index.size());
  index.insert(index.end(), digest.Str().begin(), digest.Str().end());
  TStatisticsBytes::PutU32(index, static_cast<uint32_t>(digest.GetLength()));
  return index;
}

bool TStatisticsRecordManager::ReadIndex(const uint8_t* bytes, size_t size, bool headersOnly) {
  ClearCollections();
  if (size == 0) return true;
  if (size < 4) return false;
  const uint32_t digestLength = TStatisticsBytes::U32At(bytes + size - 4);
  if (digestLength > size - 4) return false;
  const size_t end = size - 4 - digestLength;
  const std::string_view stored(reinterpret_cast<const char*>(bytes + end), digestLength);
  if (ComputeDigest(bytes, end).Str() != stored) return false;

  size_t position = 0;
  uint32_t count = 0;
  if (!TStatisticsBytes::GetU32(bytes, end, position, count)) return false;
  // Every entry takes at least 13 bytes: a damaged count must not reserve or loop for long.
  if (count > (end - position) / 13) return false;
  for (uint32_t i = 0; i < count; ++i) {
    TRefPtr<TStatisticsCollection> collection =
        MakeRef<TStatisticsCollection>(m_environment.database);
    if (!collection->ReadIndexEntry(bytes, end, position, headersOnly)) {
      ClearCollections();
      return false;
    }
    if (!headersOnly) AddCollection(collection.Get());
  }
  uint32_t start = 0;
  uint32_t finish = 0;
  if (!TStatisticsBytes::GetU32(bytes, end, position, start) ||
      !TStatisticsBytes::GetU32(bytes, end, position, finish)) {
    ClearCollections();
    return false;
  }
  m_startTime = start;
  m_endTime = static_cast<int32_t>(finish);
  return true;
}

bool TStatisticsRecordManager::RebuildFromBytes(const uint8_t* bytes, size_t size) {
  const int64_t now = Now();
  uint32_t earliest = static_cast<uint32_t>(now + 10000);
  uint32_t latest = 0;
  bool anySample = false;
  size_t position = 0;
  while (position < size) {
    if (size - position < TStatisticsCollection::kBlockHeaderSize) return false;
    const uint8_t* header = bytes + position;
    if (TStatisticsBytes::U32At(header) != TStatisticsCollection::kBlockMarker1 ||
        TStatisticsBytes::U32At(header + 4) != TStatisticsCollection::kBlockMarker2) {
      return false;
    }
    const uint32_t count = TStatisticsBytes::U32At(header + 8);
    const uint8_t type = header[12];
    const uint32_t agentId = TStatisticsBytes::U32At(header + 13);
    const size_t room = size - position - TStatisticsCollection::kBlockHeaderSize;
    if (count > room / 8) return false;
    TStatisticsCollection* collection = FindOrAddCollection(agentId, type);
    collection->AddBlockOffset(static_cast<uint32_t>(position));
    uint32_t newest = 0;
    const uint8_t* samples = header + TStatisticsCollection::kBlockHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t time = TStatisticsBytes::U32At(samples + 8 * i);
      earliest = std::min(earliest, time);
      latest = std::max(latest, time);
      newest = std::max(newest, time);
      anySample = true;
    }
    collection->SetLastWrittenTime(newest);
    position += TStatisticsCollection::kBlockHeaderSize + 8 * static_cast<size_t>(count);
  }
  // Without a sample the period is unknown: start 0, as for a pair nothing was written to.
  m_startTime = anySample ? earliest : 0;
  m_endTime = static_cast<int32_t>(anySample ? latest : static_cast<uint32_t>(now));
  return true;
}

bool TStatisticsRecordManager::RebuildIndex(const TString& indexFileName) {
  if (m_dataFileName.IsEmpty()) return false;
  Log(TString::Formatted("Statistical database index file %s, damaged or missing, recreating it",
                         indexFileName.CStr()));
  std::vector<uint8_t> bytes;
  if (platform::Error e = m_environment.fileSystem->ReadFile(m_dataFileName.Str(), bytes)) {
    return false;
  }
  return RebuildFromBytes(bytes.data(), bytes.size());
}

bool TStatisticsRecordManager::Load(const TString& dataFileName, bool headersOnly) {
  m_dataFileName = dataFileName;
  m_indexFileName = IndexNameOf(dataFileName);
  platform::FileSystem& fileSystem = *m_environment.fileSystem;
  std::vector<uint8_t> bytes;
  if (!fileSystem.ReadFile(m_indexFileName.Str(), bytes) &&
      ReadIndex(bytes.data(), bytes.size(), headersOnly)) {
    return true;
  }
  ClearCollections();
  RebuildIndex(m_indexFileName);
  try {
    WriteAll(m_dataFileName, m_indexFileName);
  } catch (const std::exception& e) {
    Log(TString::Formatted("Cannot write statistical database index file %s: %s",
                           m_indexFileName.CStr(), e.what()));
  }
  bytes.clear();
  if (fileSystem.ReadFile(m_indexFileName.Str(), bytes)) return false;
  return ReadIndex(bytes.data(), bytes.size(), headersOnly);
}

namespace {

[[noreturn]] void FailWrite(const platform::Error& error, int line) {
  throw TException(TString(error.Text()), "TStatisticsRecordManager",
                   static_cast<uint32_t>(line));
}

}  // namespace

bool TStatisticsRecordManager::WriteAll(const TString& dataFileName,
                                        const TString& indexFileName) {
  SetNames(dataFileName, indexFileName);
  platform::FileSystem& fileSystem = *m_environment.fileSystem;
  const std::string dataName = dataFileName.Str();
  const std::string indexName = indexFileName.Str();

  // Offsets into a data file that is gone point at nothing: a new file must not inherit them.
  if (!fileSystem.Exists(dataName)) {
    bool listed = false;
    for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
      if (collection->HasBlocks()) {
        listed = true;
        collection->TrimBlockOffsets(0);
      }
    }
    if (listed) {
      Log(TString::Formatted(
          "Statistical data file %s is missing, its blocks are removed from the index",
          dataFileName.CStr()));
    }
  }

  platform::File data;
  if (platform::Error e = fileSystem.Open(dataName, O_WRONLY | O_CREAT | O_APPEND, 0644, false,
                                          data)) {
    Log(TString::Formatted("Statistical data not written: %s", e.Text().c_str()));
    return false;
  }
  // The index goes to a new file first and replaces the old one whole, so that no reader and
  // no restart ever meets half an index.
  const std::string newIndexName = indexName + ".new";
  platform::File index;
  if (platform::Error e = fileSystem.Open(newIndexName, O_WRONLY | O_CREAT | O_TRUNC, 0644,
                                          true, index)) {
    Log(TString::Formatted("Statistical data not written: %s", e.Text().c_str()));
    (void)fileSystem.Close(data);
    return false;
  }
  int64_t before = 0;
  if (platform::Error e = fileSystem.GetLength(data, before)) {
    Log(TString::Formatted("Statistical data not written: %s", e.Text().c_str()));
    (void)fileSystem.Close(data);
    (void)fileSystem.Close(index);
    (void)fileSystem.Remove(newIndexName);
    return false;
  }

  struct TWritten {
    TStatisticsCollection* collection;
    int samples;
    int blocksBefore;
    uint32_t offset;
  };
  std::vector<TWritten> written;
  const uint32_t startBefore = m_startTime;
  const int32_t endBefore = m_endTime;
  try {
    int64_t length = before;
    std::vector<uint8_t> block;
    for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
      block.clear();
      const int samples = collection->AppendPendingBlock(block);
      if (samples == 0) continue;
      if (platform::Error e = fileSystem.CheckWrite(dataName, block.size())) {
        FailWrite(e, __LINE__);
      }
      if (platform::Error e = fileSystem.Write(data, block.data(), block.size())) {
        FailWrite(e, __LINE__);
      }
      written.push_back({collection.Get(), samples, collection->GetBlockCount(),
                         static_cast<uint32_t>(length)});
      length += static_cast<int64_t>(block.size());
    }
    // The blocks are on disk before an index names them.
    if (!written.empty()) {
      if (platform::Error e = fileSystem.SyncFile(data)) FailWrite(e, __LINE__);
    }
    for (const TWritten& w : written) w.collection->AddBlockOffset(w.offset);
    if (static_cast<uint64_t>(length) / 1048576 > kRotateMiB) {
      m_endTime = static_cast<int32_t>(Now());
    }
    const std::vector<uint8_t> bytes = BuildIndex();
    for (size_t done = 0; done < bytes.size();) {
      const size_t piece = std::min(platform::FileSystem::kWriteBlock, bytes.size() - done);
      if (platform::Error e = fileSystem.CheckWrite(newIndexName, piece)) FailWrite(e, __LINE__);
      if (platform::Error e = fileSystem.Write(index, bytes.data() + done, piece)) {
        FailWrite(e, __LINE__);
      }
      done += piece;
    }
    if (platform::Error e = fileSystem.SyncFile(index)) FailWrite(e, __LINE__);
    if (platform::Error e = fileSystem.Close(index)) FailWrite(e, __LINE__);
    if (platform::Error e = fileSystem.Rename(newIndexName, indexName)) FailWrite(e, __LINE__);
  } catch (...) {
    // All or nothing: the blocks of this flush leave the file and the index, the records stay
    // pending for the next flush.
    (void)fileSystem.Truncate(data, before);
    (void)fileSystem.Close(data);
    (void)fileSystem.Close(index);
    (void)fileSystem.Remove(newIndexName);
    for (const TWritten& w : written) w.collection->TrimBlockOffsets(w.blocksBefore);
    m_startTime = startBefore;
    m_endTime = endBefore;
    throw;
  }
  (void)fileSystem.Close(data);
  for (const TWritten& w : written) w.collection->DropPending(w.samples);
  return true;
}

int TStatisticsRecordManager::ReadFromFile(uint32_t agentId, uint8_t type, uint32_t from,
                                           uint32_t to,
                                           const TStatisticsCollection::TBlockReader& reader) {
  if (m_dataFileName.IsEmpty()) return kReadDone;
  TStatisticsBlockSource source(*m_environment.fileSystem, m_dataFileName);
  if (!source.Open()) return kReadNoFile;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    if (collection->GetAgentId() != agentId || collection->GetType() != type) continue;
    if (!collection->ReadBlocks(source, from, to, reader)) return kReadDamaged;
  }
  return kReadDone;
}

TStatisticsRecordManager::TRangeRead TStatisticsRecordManager::BeginRangeRead(
    const std::unordered_set<uint64_t>& pairs, size_t& budget) {
  TRangeRead read;
  read.source =
      std::make_unique<TStatisticsBlockSource>(*m_environment.fileSystem, m_dataFileName);
  if (m_dataFileName.IsEmpty() || !read.source->Open()) return read;
  // The span of the needed blocks and how many they are among all: enough to decide whether
  // one read of the span costs less than a read per block.
  size_t blocks = 0;
  size_t needed = 0;
  uint32_t first = 0xFFFFFFFFu;
  uint32_t last = 0;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    const uint64_t key = Key(collection->GetAgentId(), collection->GetType());
    if (pairs.count(key) == 0) {
      blocks += static_cast<size_t>(collection->GetBlockCount());
      continue;
    }
    read.collections[key].push_back(collection);
    const std::vector<uint32_t> offsets = collection->GetBlockOffsets();
    blocks += offsets.size();
    needed += offsets.size();
    for (uint32_t offset : offsets) {
      first = std::min(first, offset);
      last = std::max(last, offset);
    }
  }
  budget -= read.source->Prefetch(first, last, needed, blocks, budget);
  return read;
}

int TStatisticsRecordManager::ReadFromFile(TRangeRead& read, uint32_t agentId, uint8_t type,
                                           uint32_t from, uint32_t to,
                                           const TStatisticsCollection::TBlockReader& reader) {
  if (m_dataFileName.IsEmpty()) return kReadDone;
  if (!read.source || !read.source->IsOpen()) return kReadNoFile;
  const auto found = read.collections.find(Key(agentId, type));
  if (found == read.collections.end()) return kReadDone;
  for (const TRefPtr<TStatisticsCollection>& collection : found->second) {
    if (!collection->ReadBlocks(*read.source, from, to, reader)) return kReadDamaged;
  }
  return kReadDone;
}

}  // namespace ov
