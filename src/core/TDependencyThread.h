// TDependencyThread: tests the agents of one dependency tree in tree order, one node per time
// slot, each on an ordinary test thread, and skips the nodes whose parent did not pass in the
// current pass. The manager starts one per tree and stops it at shutdown; the thread of a
// deleted tree ends by itself and hands itself to the test road to be joined. Stop may be
// called from any thread; Step and TestAgent belong to the thread (tests call them directly).
#pragma once

#include <atomic>
#include <chrono>

#include "core/TThreadRegistry.h"
#include "foundation/TRefPtr.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace ov {

class TDependencyTree;
class TTavrixCore;
class TTavrixPlugin;

class TDependencyThread final : public platform::Thread {
 public:
  // The pause before every step of the loop.
  static constexpr std::chrono::milliseconds kStepPause{500};

  // `ticket`: the manager's registration of this thread.
  TDependencyThread(TTavrixCore& core, TThreadRegistry::TTicket ticket, TDependencyTree& tree);
  // Stops and joins a thread that is still running (unless called on the thread itself).
  ~TDependencyThread() override;

  // Clears the run flag: the thread ends after its current step.
  void Stop();
  bool IsRunFlagSet() const { return m_run.load(); }

  // One step of the loop: moves the cursor when the tree's slot has come, decides whether the
  // node under it is tested and, when it is, tests it and waits for the result.
  void Step();
  // Runs one test of the agent for this tree and waits for it; true when the agent is Ok
  // afterwards. A test that has not returned after a day is given up: the agent's error log
  // says so and the tree moves on.
  bool TestAgent(TTavrixPlugin& agent);

 protected:
  void Run() override;

 private:
  // The thread of a deleted tree takes itself off the tree and hands itself to the test road.
  void HandOverAfterDeletion();

  TThreadRegistry::TTicket m_ticket;
  TTavrixCore& m_core;
  TRefPtr<TDependencyTree> m_tree;
  std::atomic<bool> m_run{true};
  platform::Event m_wake{platform::Event::Mode::kManualReset};
  bool m_testedBefore = false;
};

}  // namespace ov
