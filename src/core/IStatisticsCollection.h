// The store of one statistics series (one agent id and parameter type) as the core uses it.
// Reference-counted: the statistics database owns it and every agent that attaches it holds
// a reference. Thread-safe (the collection has a lock of its own).
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "model/TStatSample.h"

namespace ov {

class IStatisticsCollection : public TRefCounted {
 public:
  // Keeps one value (time in seconds since 1970); does nothing while statistics storage is
  // disabled.
  virtual void StoreValue(int64_t time, float value) = 0;
  // The time of the newest sample the collection holds or has written, 0 when there is none.
  virtual int64_t GetNewestTime() const = 0;
  // The scale of the parameter bound to the collection (given by the parameter on binding).
  virtual void SetScale(float scale) = 0;
  // Opens (true) or closes (false) the collection's storage in the database: the stored flag
  // of the parameter bound to it.
  virtual void SetStorageOpen(bool open) = 0;
  // Marks the collection as the agent's status series.
  virtual void SetStatusSeries(bool statusSeries) = 0;
  // Appends a copy of the samples the collection holds in memory, oldest first, taken under
  // the collection's lock; false (nothing appended) when the lock is not obtained within
  // timeoutMs.
  virtual bool CopySamples(TPtrArray<TStatSample>& samples, uint32_t timeoutMs) const = 0;

 protected:
  ~IStatisticsCollection() override = default;
};

}  // namespace ov
