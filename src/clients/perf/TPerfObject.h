// TPerfObject: one performance object of a data block and a walker over its instances. Made
// only for a record that fits its block (lengths and the offsets of its definitions checked);
// instances are checked against the object's end as they are reached. Points into the
// snapshot's block: valid only while the snapshot lives. Reference counted; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "clients/perf/TPerfCounter.h"
#include "clients/perf/TPerfInstance.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TPerfObjectList;
class TPerfSnapshot;

class TPerfObject : public TRefCounted {
 public:
  // The object whose record starts at `at`; none when the record does not fit in `end` or a
  // length in it is 0 or smaller than the part it must hold.
  static TRefPtr<TPerfObject> At(const TPerfSnapshot& snapshot, std::size_t at, std::size_t end);

  uint32_t GetNameIndex() const;
  int32_t GetNumInstances() const;
  bool HasInstances() const { return GetNumInstances() != -1; }
  uint32_t GetTotalByteLength() const;
  int64_t GetPerfTime() const;
  int64_t GetPerfFreq() const;
  std::size_t GetOffset() const { return m_at; }

  TRefPtr<TPerfInstance> GetFirstInstance();
  TRefPtr<TPerfInstance> GetNextInstance();
  TRefPtr<TPerfInstance> GetInstanceAt(uint32_t position) const;
  // The instance whose unique name (parent names when `parents` is given; "#n" for repeats)
  // equals the name, case ignored.
  TRefPtr<TPerfInstance> FindInstance(const TString& name,
                                      const TPerfObjectList* parents = nullptr) const;
  // The object's name from the host's index, cut to bufferSize - 1; false when it has none.
  bool GetName(TString& name, std::size_t bufferSize) const;
  // A counter of the one counter block of an object without instances; none otherwise.
  TRefPtr<TPerfCounter> GetSingleCounter(const TString& name) const;
  // Appends every counter of the first instance (or the one counter block), in order.
  void CollectCounters(TPtrArray<TRefPtr<TPerfCounter>>& counters) const;
  // The name (from the host's index; empty when it has none) and type of every counter
  // definition, in definition order: what an object counts, even with no instance to read.
  struct TCounterDefinition {
    TString name;
    uint32_t type = 0;
  };
  void GetCounterDefinitions(std::vector<TCounterDefinition>& definitions) const;

 private:
  TPerfObject(const TPerfSnapshot& snapshot, std::size_t at, std::size_t end,
              std::shared_ptr<const std::vector<std::size_t>> definitions);
  // The instance (or the one counter block) at `at`, checked against the object's end.
  TRefPtr<TPerfInstance> InstanceAt(std::size_t at) const;

  const TPerfSnapshot& m_snapshot;
  std::size_t m_at;
  std::size_t m_end;  // m_at + TotalByteLength
  std::shared_ptr<const std::vector<std::size_t>> m_definitions;
  uint32_t m_position = 0;
  TRefPtr<TPerfInstance> m_current;
};

}  // namespace ov
