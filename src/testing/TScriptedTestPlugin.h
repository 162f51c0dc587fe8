// Test helper: agent classes whose test results a test scripts. TScriptedTestPlugin is tried
// by the auto-scan (flags 0x0B); TScriptedLocalPlugin is not (0x09). Each test takes the next
// scripted result (pass when the script is empty); a failure sets the result text and, for a
// regular test, enters "Scripted failure <n>" in the error log. The script travels with the
// working copy a test runs on and comes back with its results. Test binaries register the
// classes after the agent table. One thread at a time, like every agent; the gate is shared
// and thread-safe.
#pragma once

#include <condition_variable>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"

namespace ov {

class TScriptedTestPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TScriptedTestPlugin, "TTavrixPlugin")

 public:
  TScriptedTestPlugin() : TScriptedTestPlugin(0x0B) {}

  // Appends results for the coming tests.
  void Script(std::initializer_list<bool> results) {
    for (bool passed : results) m_script.push_back(passed ? kPass : kFail);
  }
  // Scripted agents may be direct-alarm agents (flag 0x04).
  void SetDirectAlarm(bool on) { SetFlag(kDirectAlarm, on); }
  // The coming test throws (after the results scripted before it).
  void ScriptThrow() { m_script.push_back(kThrow); }
  // The coming test waits an hour in the platform's pause, as on a peer that never answers
  // (only a stop of its thread's waits ends it sooner), then fails.
  void ScriptStall() { m_script.push_back(kStall); }

  // Holds tests back while it is closed: a hung peer on demand. Counts the tests that reached
  // it.
  class TGate {
   public:
    void Close();
    void Open();
    // Waits while closed; counts the arrival first.
    void Pass();
    // True once `count` tests have arrived within the time-out.
    bool WaitForArrivals(int count, std::chrono::milliseconds timeout);

   private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_arrivals = 0;
  };
  // Every test of this agent (and of its copies) passes the gate first.
  void SetGate(std::shared_ptr<TGate> gate) { m_gate = std::move(gate); }

  // The resumes of tests that wait between two steps, as a library's asynchronous call
  // would hold them; the test ends the waits when it likes.
  class TWaits {
   public:
    void Add(TResume resume);
    // True once `count` waits have begun within the time-out.
    bool WaitForCount(int count, std::chrono::milliseconds timeout);
    // Ends every wait begun so far (each resume called once).
    void EndAll();

   private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TResume> m_resumes;
    int m_count = 0;
  };
  // The coming test begins with a wait between two steps whose resume goes to `waits`, or
  // with `atOnce`, a wait that has ended before its step returns; its second step takes the
  // next scripted result.
  void ScriptWait(std::shared_ptr<TWaits> waits, bool atOnce = false) {
    m_waits = std::move(waits);
    m_script.push_back(atOnce ? kWaitEnded : kWait);
  }

  bool Test(bool regular) override;
  TTestStep BeginTest(bool regular, const TResume& resume) override;
  TTestStep ContinueTest(bool regular, const TResume& resume) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  // Also takes the rest of the script back from the copy a test ran on.
  void CopyStatisticsFrom(const TTavrixPlugin& other) override;

 protected:
  explicit TScriptedTestPlugin(uint32_t flags);

 private:
  enum TStep { kFail, kPass, kThrow, kStall, kWait, kWaitEnded };
  std::deque<TStep> m_script;
  std::shared_ptr<TGate> m_gate;
  std::shared_ptr<TWaits> m_waits;
  int m_failures = 0;
};

class TScriptedLocalPlugin : public TScriptedTestPlugin {
  OV_DECLARE_CLASS(TScriptedLocalPlugin, "TTavrixPlugin")

 public:
  TScriptedLocalPlugin() : TScriptedTestPlugin(0x09) {}
};

// Registers both classes (after the agent table).
void RegisterScriptedTestPlugins(TClassRegistry& registry);

}  // namespace ov
