// The store of one statistics series (one agent id and parameter type) as the core uses it.
// Reference-counted: the statistics database owns it and every agent that attaches it holds
// a reference. Thread-safe (the collection has a lock of its own).
#pragma once

#include <cstdint>

#include "foundation/TRefCounted.h"

namespace ov {

class IStatisticsCollection : public TRefCounted {
 public:
  // Keeps one sample; does nothing while statistics storage is disabled.
  virtual void StoreValue(int64_t time, float value) = 0;
  // The time of the newest value, 0 when there is none.
  virtual int64_t GetNewestTime() const = 0;

 protected:
  ~IStatisticsCollection() override = default;
};

}  // namespace ov
