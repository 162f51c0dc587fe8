// CTavrixThread: the tick thread, the heartbeat of the monitor. Created suspended with the
// manager, started by Resume; it calls TTavrixCore::Tick every 5 s for as long as the manager
// runs and then ends by itself; the shutdown joins it.
#pragma once

#include <chrono>

#include "platform/Thread.h"

namespace ov {

class TTavrixCore;

class CTavrixThread final : public platform::Thread {
 public:
  static constexpr std::chrono::milliseconds kTickPause{5000};

  explicit CTavrixThread(TTavrixCore& core);
  ~CTavrixThread() override;

 protected:
  void Run() override;

 private:
  TTavrixCore& m_core;
};

}  // namespace ov
