#include "clients/perf/TPerfObject.h"

#include <strings.h>

#include <string>
#include <utility>

#include "clients/perf/PerfBounds.h"
#include "clients/perf/PerfInstanceNames.h"
#include "clients/perf/TPerfSnapshot.h"
#include "core/TPerfHost.h"
#include "platform/PerfDataLayout.h"

namespace ov {

namespace pl = platform;

// The instance names FindInstance compares are read into this much room.
constexpr std::size_t kFindNameBuffer = 256;

TPerfObject::TPerfObject(const TPerfSnapshot& snapshot, std::size_t at, std::size_t end,
                         std::shared_ptr<const std::vector<std::size_t>> definitions)
    : m_snapshot(snapshot), m_at(at), m_end(end), m_definitions(std::move(definitions)) {}

TRefPtr<TPerfObject> TPerfObject::At(const TPerfSnapshot& snapshot, std::size_t at,
                                     std::size_t end) {
  if (end > snapshot.Size() || !FitsIn(at, pl::perf_object::kSize, end)) return nullptr;
  const uint8_t* record = snapshot.Data() + at;
  const uint32_t total = pl::LoadU32(record + pl::perf_object::kTotalByteLength);
  const uint32_t definitionLength = pl::LoadU32(record + pl::perf_object::kDefinitionLength);
  const uint32_t headerLength = pl::LoadU32(record + pl::perf_object::kHeaderLength);
  const uint32_t numCounters = pl::LoadU32(record + pl::perf_object::kNumCounters);
  // The parts nest: fixed header <= header <= definitions <= whole record <= block.
  if (total == 0 || headerLength < pl::perf_object::kSize || definitionLength < headerLength ||
      total < definitionLength || !FitsIn(at, total, end)) {
    return nullptr;
  }
  // Each definition must fit the definitions' part; a zero length ends them.
  auto definitions = std::make_shared<std::vector<std::size_t>>();
  const std::size_t definitionsEnd = at + definitionLength;
  std::size_t next = at + headerLength;
  for (uint32_t i = 0; i < numCounters; ++i) {
    if (!FitsIn(next, pl::perf_counter::kSize, definitionsEnd)) break;
    const uint32_t length = pl::LoadU32(snapshot.Data() + next + pl::perf_counter::kByteLength);
    if (length < pl::perf_counter::kSize || !FitsIn(next, length, definitionsEnd)) break;
    definitions->push_back(next);
    next += length;
  }
  return TRefPtr<TPerfObject>(new TPerfObject(snapshot, at, at + total, std::move(definitions)));
}

uint32_t TPerfObject::GetNameIndex() const {
  return pl::LoadU32(m_snapshot.Data() + m_at + pl::perf_object::kObjectNameTitleIndex);
}

int32_t TPerfObject::GetNumInstances() const {
  return static_cast<int32_t>(pl::LoadU32(m_snapshot.Data() + m_at + pl::perf_object::kNumInstances));
}

uint32_t TPerfObject::GetTotalByteLength() const { return static_cast<uint32_t>(m_end - m_at); }

int64_t TPerfObject::GetPerfTime() const {
  return static_cast<int64_t>(pl::LoadU64(m_snapshot.Data() + m_at + pl::perf_object::kPerfTime));
}

int64_t TPerfObject::GetPerfFreq() const {
  return static_cast<int64_t>(pl::LoadU64(m_snapshot.Data() + m_at + pl::perf_object::kPerfFreq));
}

TRefPtr<TPerfInstance> TPerfObject::InstanceAt(std::size_t at) const {
  const uint8_t* data = m_snapshot.Data();
  const bool noInstances = !HasInstances();
  std::size_t counterBlockAt = at;
  if (!noInstances) {
    if (!FitsIn(at, pl::perf_instance::kSize, m_end)) return nullptr;
    const uint32_t length = pl::LoadU32(data + at + pl::perf_instance::kByteLength);
    if (length < pl::perf_instance::kSize || !FitsIn(at, length, m_end)) return nullptr;
    counterBlockAt = at + length;
  }
  if (!FitsIn(counterBlockAt, pl::perf_counter_block::kSize, m_end)) return nullptr;
  const uint32_t blockLength = pl::LoadU32(data + counterBlockAt + pl::perf_counter_block::kByteLength);
  if (blockLength < pl::perf_counter_block::kSize || !FitsIn(counterBlockAt, blockLength, m_end)) {
    return nullptr;
  }
  return TRefPtr<TPerfInstance>(
      new TPerfInstance(m_snapshot, at, counterBlockAt, blockLength, m_definitions, noInstances));
}

TRefPtr<TPerfInstance> TPerfObject::GetFirstInstance() {
  m_position = 0;
  m_current = nullptr;
  if (GetNumInstances() == 0) return nullptr;
  const uint32_t definitionLength =
      pl::LoadU32(m_snapshot.Data() + m_at + pl::perf_object::kDefinitionLength);
  m_current = InstanceAt(m_at + definitionLength);
  return m_current;
}

TRefPtr<TPerfInstance> TPerfObject::GetNextInstance() {
  if (!HasInstances() || m_current == nullptr) return nullptr;
  ++m_position;
  if (m_position >= static_cast<uint32_t>(GetNumInstances())) {
    m_current = nullptr;
    return nullptr;
  }
  m_current = InstanceAt(m_current->GetEnd());
  return m_current;
}

TRefPtr<TPerfInstance> TPerfObject::GetInstanceAt(uint32_t position) const {
  TPerfObject walker(m_snapshot, m_at, m_end, m_definitions);
  TRefPtr<TPerfInstance> instance = walker.GetFirstInstance();
  for (uint32_t i = 0; i < position && instance != nullptr; ++i) {
    instance = walker.GetNextInstance();
  }
  return instance;
}

TRefPtr<TPerfInstance> TPerfObject::FindInstance(const TString& name,
                                                 const TPerfObjectList* parents) const {
  TPerfObject walker(m_snapshot, m_at, m_end, m_definitions);
  TUniqueInstanceNames names;
  for (TRefPtr<TPerfInstance> instance = walker.GetFirstInstance(); instance != nullptr;
       instance = walker.GetNextInstance()) {
    TString own;
    instance->GetName(own, kFindNameBuffer, parents);  // unreadable: counts as ""
    if (::strcasecmp(names.Give(own).CStr(), name.CStr()) == 0) return instance;
  }
  return nullptr;
}

bool TPerfObject::GetName(TString& name, std::size_t bufferSize) const {
  name = TString();
  TPerfHost* host = m_snapshot.GetHost();
  if (host == nullptr || bufferSize == 0) return false;
  TString found = host->FindName(GetNameIndex());
  if (found.IsEmpty()) return false;
  std::string text = found.Str();
  if (text.size() > bufferSize - 1) text.resize(bufferSize - 1);
  name = TString(std::move(text));
  return true;
}

TRefPtr<TPerfCounter> TPerfObject::GetSingleCounter(const TString& name) const {
  TPerfHost* host = m_snapshot.GetHost();
  if (HasInstances() || host == nullptr) return nullptr;
  const uint32_t index = host->FindIndex(name);
  if (index == 0) return nullptr;
  TPerfObject walker(m_snapshot, m_at, m_end, m_definitions);
  TRefPtr<TPerfInstance> block = walker.GetFirstInstance();
  return block == nullptr ? nullptr : block->GetCounterByIndex(index);
}

void TPerfObject::CollectCounters(TPtrArray<TRefPtr<TPerfCounter>>& counters) const {
  TPerfObject walker(m_snapshot, m_at, m_end, m_definitions);
  TRefPtr<TPerfInstance> first = walker.GetFirstInstance();
  if (first == nullptr) return;
  for (uint32_t i = 0; i < first->GetCounterCount(); ++i) {
    // A counter whose data lies outside its block is left out.
    if (TRefPtr<TPerfCounter> counter = first->GetCounterAt(i)) counters.Add(counter);
  }
}

void TPerfObject::GetCounterDefinitions(std::vector<TCounterDefinition>& definitions) const {
  TPerfHost* host = m_snapshot.GetHost();
  for (const std::size_t at : *m_definitions) {
    const uint8_t* definition = m_snapshot.Data() + at;
    TCounterDefinition entry;
    entry.type = pl::LoadU32(definition + pl::perf_counter::kCounterType);
    if (host != nullptr) {
      entry.name = host->FindName(pl::LoadU32(definition + pl::perf_counter::kCounterNameTitleIndex));
    }
    definitions.push_back(std::move(entry));
  }
}

}  // namespace ov
