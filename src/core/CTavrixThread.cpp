#include "core/CTavrixThread.h"

#include <thread>

#include "core/TTavrixCore.h"

namespace ov {

namespace {

// The pause is cut into steps so that a stop is noticed within one of them.
constexpr std::chrono::milliseconds kPauseStep(100);

}  // namespace

CTavrixThread::CTavrixThread(TTavrixCore& core) : platform::Thread("tick"), m_core(core) {}

CTavrixThread::~CTavrixThread() {
  // The manager joins the thread at shutdown; this covers a manager that never ran one.
  if (IsStarted() && !IsCallingThread()) Join();
}

void CTavrixThread::Run() {
  while (m_core.IsRunning()) {
    m_core.Tick();
    // Five seconds plus the time the tick took between two ticks.
    for (auto waited = std::chrono::milliseconds(0); waited < kTickPause && m_core.IsRunning();
         waited += kPauseStep) {
      std::this_thread::sleep_for(kPauseStep);
    }
  }
}

}  // namespace ov
