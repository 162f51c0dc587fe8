// CStatisticsThread: writes the collected statistics to the statistics files every 900 s
// while the server runs. Made suspended by the application's core factory, started by the
// manager's resume and joined at its shutdown (it ends once the manager's running flag is
// clear). ForceFlush may be called from any thread; the rest runs on the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/IStatisticsThread.h"
#include "foundation/TString.h"

namespace ov {

class IStatisticsContext;

class CStatisticsThread : public IStatisticsThread {
 public:
  static constexpr int64_t kFlushPeriod = 900;

  explicit CStatisticsThread(IStatisticsContext& context);
  ~CStatisticsThread() override;

  void ForceFlush() override { m_lastFlush.fetch_sub(kFlushPeriod); }

  // One check of the loop: flushes when 900 s have passed since the last flush. True when it
  // flushed. A failing flush is logged ("Unhandled error in Statistics thread") and the thread
  // goes on; the records it kept go out with the next flush.
  bool CheckOnce();
  // The time the loop starts counting from (the thread's start).
  void StartCounting();
  // The pause between two checks (one second).
  void SetPause(std::chrono::milliseconds pause) { m_pause = pause; }

 protected:
  void Run() override;

 private:
  IStatisticsContext& m_context;
  TString m_folder;
  std::atomic<int64_t> m_lastFlush{0};
  std::chrono::milliseconds m_pause{1000};
};

}  // namespace ov
