// TRenderGate: bounds how many pages are built at once. A page's build holds its records and
// variables in memory (many times the page's size), and nothing else bounded how many ran
// together: sixteen clients asking for a large list took the server to gigabytes. A request
// that finds every slot taken waits up to the gate's time-out for one, then is turned away
// (the router answers 503 with Retry-After). Thread-safe; one per router.
#pragma once

#include <chrono>

#include "platform/Semaphore.h"

namespace ov {

class TRenderGate {
 public:
  // How long a page request waits for a slot before it is refused.
  static constexpr std::chrono::milliseconds kDefaultWait{2000};

  // REQUIRES: slots >= 1.
  explicit TRenderGate(long slots, std::chrono::milliseconds wait = kDefaultWait)
      : m_slots(slots, slots), m_wait(wait) {}
  TRenderGate(const TRenderGate&) = delete;
  TRenderGate& operator=(const TRenderGate&) = delete;

  // One slot for a scope; IsHeld() false when none came free within the wait.
  class TPass {
   public:
    explicit TPass(TRenderGate& gate) : m_gate(gate), m_held(gate.m_slots.Acquire(gate.m_wait)) {}
    ~TPass() {
      if (m_held) m_gate.m_slots.Release();
    }
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;
    bool IsHeld() const { return m_held; }

   private:
    TRenderGate& m_gate;
    bool m_held;
  };

  // The number of processors (at least one): more pages at once would only queue for them.
  static long DefaultSlots();

 private:
  platform::Semaphore m_slots;
  const std::chrono::milliseconds m_wait;
};

}  // namespace ov
