// TPerfObjectList: the objects of a taken snapshot, in block order, and the look-ups of an
// object by name or number. Used on the stack on one thread; valid while the snapshot lives.
#pragma once

#include <cstdint>

#include "clients/perf/TPerfObject.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TPerfSnapshot;

class TPerfObjectList {
 public:
  explicit TPerfObjectList(const TPerfSnapshot& snapshot) : m_snapshot(snapshot) {}

  TRefPtr<TPerfObject> GetFirstObject();
  // None past the last object, or where an object's record does not fit (the walk ends).
  TRefPtr<TPerfObject> GetNextObject();
  // The first object of the name's index (host's index, case ignored); none when it has none.
  TRefPtr<TPerfObject> GetObjectByName(const TString& name) const;
  TRefPtr<TPerfObject> GetObjectByIndex(uint32_t index) const;

  const TPerfSnapshot& GetSnapshot() const { return m_snapshot; }

 private:
  const TPerfSnapshot& m_snapshot;
  TRefPtr<TPerfObject> m_current;
  uint32_t m_position = 0;
};

}  // namespace ov
