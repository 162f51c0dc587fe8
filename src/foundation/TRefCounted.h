// TRefCounted: base of the records shared between threads (networks, objects, agents,
// operators, files, sockets ...). The count is atomic; the Release that brings it to zero
// deletes the object. Held through TRefPtr while in use. Thread-safe.
#pragma once

#include <atomic>

namespace ov {

class TRefCounted {
 public:
  TRefCounted() = default;
  // A copy is a new object: it starts without references of its own.
  TRefCounted(const TRefCounted&) {}
  TRefCounted& operator=(const TRefCounted&) { return *this; }
  virtual ~TRefCounted() = default;

  virtual void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  // The decision to delete is taken on the value the decrement itself produced, so exactly one
  // Release deletes the object.
  virtual void Release() {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> m_refCount{0};
};

}  // namespace ov
