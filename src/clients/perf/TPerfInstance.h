// TPerfInstance: one instance of a performance object in a data block (or, for an object
// without instances, its one counter block) with its counters in definition order. Points
// into the snapshot's block, whose bounds were checked when it was made: valid only while
// the snapshot lives. Reference counted; used on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "clients/perf/TPerfCounter.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TPerfHost;
class TPerfObjectList;
class TPerfSnapshot;

class TPerfInstance : public TRefCounted {
 public:
  // REQUIRES: the record at `at` (absent for the counter block of an object without
  // instances: noInstances) and its counter block were checked against the object's end;
  // `definitions` are the checked offsets of the counter definitions.
  TPerfInstance(const TPerfSnapshot& snapshot, std::size_t at, std::size_t counterBlockAt,
                uint32_t counterBlockLength,
                std::shared_ptr<const std::vector<std::size_t>> definitions, bool noInstances);

  // The instance's name (with its parent instance's name and "/" in front when `parents` is
  // given and its parent object is in the block), cut to bufferSize - 1 bytes. False, with
  // an empty name, when bufferSize is smaller than the stored name or there is no name (the
  // counter block of an object without instances, or a name outside the record).
  bool GetName(TString& name, std::size_t bufferSize, const TPerfObjectList* parents = nullptr) const;

  TRefPtr<TPerfCounter> GetFirstCounter();
  TRefPtr<TPerfCounter> GetNextCounter();
  TRefPtr<TPerfCounter> GetCounterAt(uint32_t position);
  // The first counter of that name (case ignored); the position stays on it, so that
  // GetNextCounter gives the counter after it. None when the name has no index.
  TRefPtr<TPerfCounter> GetCounterByName(const TString& name);
  TRefPtr<TPerfCounter> GetCounterByIndex(uint32_t index);
  // The counter of the definition at that offset; none when its data lies outside the
  // counter block.
  TRefPtr<TPerfCounter> MakeCounter(std::size_t definitionAt) const;

  uint32_t GetCounterCount() const { return static_cast<uint32_t>(m_definitions->size()); }
  bool IsNoInstances() const { return m_noInstances; }
  uint32_t GetParentObjectTitleIndex() const;
  uint32_t GetParentObjectInstance() const;
  // Offset just after its counter block: where the next instance begins.
  std::size_t GetEnd() const { return m_counterBlockAt + m_counterBlockLength; }

 private:
  const TPerfSnapshot& m_snapshot;
  std::size_t m_at;
  std::size_t m_counterBlockAt;
  uint32_t m_counterBlockLength;
  std::shared_ptr<const std::vector<std::size_t>> m_definitions;
  uint32_t m_position = 0;
  bool m_noInstances;
};

}  // namespace ov
