#include "clients/perf/TPerfInstance.h"

#include <strings.h>

#include <string>
#include <utility>

#include "clients/perf/PerfBounds.h"
#include "clients/perf/TPerfObject.h"
#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"
#include "core/TPerfHost.h"
#include "platform/PerfDataLayout.h"

namespace ov {

namespace pl = platform;

namespace {

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
void CutTo(std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return;
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

}  // namespace

TPerfInstance::TPerfInstance(const TPerfSnapshot& snapshot, std::size_t at,
                             std::size_t counterBlockAt, uint32_t counterBlockLength,
                             std::shared_ptr<const std::vector<std::size_t>> definitions,
                             bool noInstances)
    : m_snapshot(snapshot),
      m_at(at),
      m_counterBlockAt(counterBlockAt),
      m_counterBlockLength(counterBlockLength),
      m_definitions(std::move(definitions)),
      m_noInstances(noInstances) {}

uint32_t TPerfInstance::GetParentObjectTitleIndex() const {
  return m_noInstances ? 0
                       : pl::LoadU32(m_snapshot.Data() + m_at + pl::perf_instance::kParentObjectTitleIndex);
}

uint32_t TPerfInstance::GetParentObjectInstance() const {
  return m_noInstances ? 0
                       : pl::LoadU32(m_snapshot.Data() + m_at + pl::perf_instance::kParentObjectInstance);
}

bool TPerfInstance::GetName(TString& name, std::size_t bufferSize,
                            const TPerfObjectList* parents) const {
  name = TString();
  if (m_noInstances || bufferSize == 0) return false;
  const uint8_t* record = m_snapshot.Data() + m_at;
  const uint32_t byteLength = pl::LoadU32(record + pl::perf_instance::kByteLength);
  const uint32_t nameOffset = pl::LoadU32(record + pl::perf_instance::kNameOffset);
  const uint32_t nameLength = pl::LoadU32(record + pl::perf_instance::kNameLength);
  if (bufferSize < nameLength || !FitsIn(nameOffset, nameLength, byteLength)) return false;
  std::string text = pl::Utf16LeToUtf8(record + nameOffset, nameLength);
  if (parents != nullptr) {
    if (TRefPtr<TPerfObject> parentObject =
            parents->GetObjectByIndex(GetParentObjectTitleIndex())) {
      if (TRefPtr<TPerfInstance> parent = parentObject->GetInstanceAt(GetParentObjectInstance())) {
        TString parentName;
        parent->GetName(parentName, bufferSize);
        text = parentName.Str() + "/" + text;
      }
    }
  }
  CutTo(text, bufferSize - 1);
  name = TString(std::move(text));
  return true;
}

TRefPtr<TPerfCounter> TPerfInstance::MakeCounter(std::size_t definitionAt) const {
  const uint8_t* definition = m_snapshot.Data() + definitionAt;
  const uint32_t type = pl::LoadU32(definition + pl::perf_counter::kCounterType);
  const uint32_t size = pl::LoadU32(definition + pl::perf_counter::kCounterSize);
  const uint32_t offset = pl::LoadU32(definition + pl::perf_counter::kCounterOffset);
  // The data must lie inside this instance's counter block.
  if (!FitsIn(offset, size, m_counterBlockLength)) return nullptr;
  const uint8_t* data = m_snapshot.Data() + m_counterBlockAt + offset;
  TString name;
  if (TPerfHost* host = m_snapshot.GetHost()) {
    name = host->FindName(pl::LoadU32(definition + pl::perf_counter::kCounterNameTitleIndex));
  }
  return TRefPtr<TPerfCounter>(
      new TPerfCounter(std::move(name), type, std::vector<uint8_t>(data, data + size)));
}

TRefPtr<TPerfCounter> TPerfInstance::GetCounterAt(uint32_t position) {
  if (position >= m_definitions->size()) return nullptr;
  m_position = position;
  return MakeCounter((*m_definitions)[position]);
}

TRefPtr<TPerfCounter> TPerfInstance::GetFirstCounter() { return GetCounterAt(0); }

TRefPtr<TPerfCounter> TPerfInstance::GetNextCounter() {
  if (m_position + 1 >= m_definitions->size()) return nullptr;
  return GetCounterAt(m_position + 1);
}

TRefPtr<TPerfCounter> TPerfInstance::GetCounterByName(const TString& name) {
  TPerfHost* host = m_snapshot.GetHost();
  if (host == nullptr || host->FindIndex(name) == 0) return nullptr;
  for (uint32_t i = 0; i < m_definitions->size(); ++i) {
    const uint32_t index = pl::LoadU32(m_snapshot.Data() + (*m_definitions)[i] +
                                       pl::perf_counter::kCounterNameTitleIndex);
    if (::strcasecmp(host->FindName(index).CStr(), name.CStr()) == 0) return GetCounterAt(i);
  }
  return nullptr;
}

TRefPtr<TPerfCounter> TPerfInstance::GetCounterByIndex(uint32_t index) {
  for (uint32_t i = 0; i < m_definitions->size(); ++i) {
    if (pl::LoadU32(m_snapshot.Data() + (*m_definitions)[i] +
                    pl::perf_counter::kCounterNameTitleIndex) == index) {
      return GetCounterAt(i);
    }
  }
  return nullptr;
}

}  // namespace ov
