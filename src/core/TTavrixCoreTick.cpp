// The manager's test road: when an agent is due, and the creation, start and replacement of
// its test threads.
#include <chrono>

#include "core/CTestThread.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"

namespace ov {

int64_t TTavrixCore::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(
             m_clock->SystemNow().time_since_epoch())
      .count();
}

bool TTavrixCore::IsAgentDue(const TTavrixPlugin& agent) const {
  // 0: never scheduled (an agent not yet added to its object).
  if (agent.GetLastTestTime() == 0) return false;
  int64_t interval = agent.GetTestInterval();
  // While in alarm an agent is retested after its alarm delay, and each test escalates.
  if (!agent.IsDirectAlarm() && agent.GetFailures() >= agent.GetAlarmGeneration()) {
    interval = agent.GetAlarmDelay();
  }
  return NowSeconds() - static_cast<int64_t>(agent.GetLastTestTime()) > interval;
}

CTestThread* TTavrixCore::CreateTestThread(TTavrixPlugin& agent) {
  TThreadRegistry::TTicket ticket = RegisterThread();
  if (!ticket) return nullptr;  // the shutdown has begun
  auto* thread = new CTestThread(*this, std::move(ticket), agent);
  agent.SetTestThread(thread);
  return thread;
}

CTestThread* TTavrixCore::StartTestThread(TTavrixPlugin& agent) {
  CTestThread* thread = CreateTestThread(agent);
  if (thread == nullptr) return nullptr;
  if (thread->Resume() != 0) {
    // Never started, so it will not delete itself; the next due check tries again.
    agent.SetTestThread(nullptr);
    delete thread;
    return nullptr;
  }
  return thread;
}

void TTavrixCore::AbandonTestThread(TTavrixPlugin& agent) {
  auto* thread = static_cast<CTestThread*>(agent.GetTestThread());
  if (thread == nullptr) return;
  thread->Abandon(m_abandonedThreads.Enter());
  agent.SetTestThread(nullptr);
}

}  // namespace ov
