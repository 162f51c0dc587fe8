#include "core/CTestThread.h"

#include <exception>
#include <optional>
#include <utility>

#include "core/IStatisticsCollection.h"
#include "core/TDependencyTree.h"
#include "core/TFirstConnect.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "core/TWorkingCopies.h"
#include "foundation/CaughtException.h"
#include "foundation/TReadGuard.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TWriteGuard.h"
#include "platform/Cancellation.h"

namespace ov {

namespace {

constexpr float kStatusSampleOk = 1.0f;
constexpr float kStatusSampleAlarm = 3.0f;

}  // namespace

CTestThread::CTestThread(TTestRoad& road, TThreadRegistry::TTicket ticket, TTavrixPlugin& agent,
                         TDependencyTree* tree)
    : m_ticket(std::move(ticket)),
      m_road(&road),
      m_agent(&agent),
      m_tree(tree),
      m_agentName(agent.GetName()),
      m_startTime(road.NowSeconds()),
      m_afterFailure(agent.GetStatus() != TTavrixPlugin::kStatusOk),
      m_testPool(static_cast<int>(agent.GetTestPool())) {}

CTestThread::~CTestThread() = default;

void CTestThread::SetFirstConnect(std::unique_ptr<TFirstConnect> connect) {
  m_firstConnect = std::move(connect);
}

CTestThread* CTestThread::Make(TTestRoad& road, TThreadRegistry::TTicket ticket,
                               TTavrixPlugin& agent, TDependencyTree* tree) {
  if (CTestThread* kept = agent.TakeKeptTest()) {
    kept->Reuse(road, std::move(ticket), agent, tree);
    return kept;
  }
  return new CTestThread(road, std::move(ticket), agent, tree);
}

void CTestThread::Reuse(TTestRoad& road, TThreadRegistry::TTicket ticket, TTavrixPlugin& agent,
                        TDependencyTree* tree) {
  m_ticket = std::move(ticket);
  m_road = &road;
  m_agent = &agent;
  m_tree = tree;
  m_agentName = agent.GetName();
  m_startTime.store(road.NowSeconds());
  m_regular = true;
  m_afterFailure = agent.GetStatus() != TTavrixPlugin::kStatusOk;
  m_testPool = static_cast<int>(agent.GetTestPool());
  m_abandoned = false;
  m_endedAbandoned = false;
  m_keepable = false;
  m_previousStatus = 0;
  m_generation = 0;
  m_timerClock = nullptr;
  m_prepared = false;
  m_waiting = false;
  m_startTick = 0;
  m_firstConnect.reset();
  m_prepareFailed = false;
  m_prepareFailure = TString();
  // A waiter of the last test may still hold its event and look at it: that one stays set.
  if (m_finished) {
    if (m_finished.use_count() == 1) {
      m_finished->Reset();
    } else {
      m_finished.reset();
    }
  }
}

std::shared_ptr<platform::Event> CTestThread::GetFinishedEvent() {
  if (!m_finished) {
    m_finished = std::make_shared<platform::Event>(platform::Event::Mode::kManualReset);
  }
  return m_finished;
}

void CTestThread::Release() {
  if (!m_keepable || !m_agent) {
    delete this;
    return;
  }
  // Dropped as the destructor drops them, the registration last; and only once the object is
  // the agent's, which may delete it from then on (its last reference may be this one).
  TThreadRegistry::TTicket ticket = std::move(m_ticket);
  TRefPtr<TDependencyTree> tree = std::move(m_tree);
  TRefPtr<TTavrixPlugin> agent = std::move(m_agent);
  m_copy.reset();
  if (!agent->KeepTest(this)) delete this;
}

int CTestThread::Resume() {
  Prepare();
  const int rc = m_road->GetTestWorkers(m_testPool).Start(*this);
  // Not started: the copy is kept for later tests, as a finished test's is. (Once started,
  // this object is the worker's and may be gone already.)
  if (rc != 0 && m_copy) m_road->GetWorkingCopies().Give(std::move(m_copy));
  return rc;
}

void CTestThread::CancelHandOver() {
  if (!m_agent) return;
  if (m_agent->GetTestThread() == static_cast<const void*>(this)) m_agent->SetTestThread(nullptr);
  if (m_copy) m_road->GetWorkingCopies().Give(std::move(m_copy));
  // A test refused as its wait ended may have a waiter.
  if (m_finished) m_finished->Set();
}

void CTestThread::Prepare() {
  if (!m_agent) return;
  TTavrixPlugin& agent = *m_agent;
  m_prepared = true;
  try {
    m_previousStatus = agent.GetStatus();
    m_timerClock = &agent.GetClock();
    // Each running test has a copy no other test shares: a kept copy is lent to one test at
    // a time, and a test given up keeps its own.
    m_copy = m_road->GetWorkingCopies().Take(agent);
    m_copy->SetClock(m_road->GetClock());
    m_copy->CopyFrom(agent);
    m_generation = m_road->GetAlarmGeneration(agent, m_tree.Get());
  } catch (...) {
    m_prepareFailed = true;
    m_prepareFailure = DescribeCaughtException("preparing an agent's test");
  }
}

bool CTestThread::StoppedEarly() const { return m_regular && m_road->GetTestStop().IsCancelled(); }

uint32_t CTestThread::Now() const { return static_cast<uint32_t>(m_road->NowSeconds()); }

void CTestThread::Abandon(TThreadRegistry::TTicket ticket) {
  m_abandoned = true;
  m_ticket = std::move(ticket);
}

bool CTestThread::IsCurrent() const {
  return !m_abandoned && m_agent->GetTestThread() == static_cast<const void*>(this);
}

void CTestThread::Detach(std::unique_ptr<TTavrixPlugin>& copy) {
  m_endedAbandoned = m_abandoned;
  m_keepable = IsCurrent();
  if (!m_keepable) return;
  m_agent->SetTestThread(nullptr);
  // The copy is kept for the next test of the class; an abandoned thread keeps its own.
  if (copy) m_road->GetWorkingCopies().Give(std::move(copy));
}

TTavrixPlugin::TTestStep CTestThread::RunStep(bool first) {
  // The wait a step begins and this thread's return from the step each count one down; the
  // last of the two takes the test on.
  m_waitParties.store(2, std::memory_order_relaxed);
  const TTavrixPlugin::TResume resume = [this] {
    if (m_waitParties.fetch_sub(1, std::memory_order_acq_rel) == 1) m_road->ResumeTest(*this);
  };
  // The manager's stop ends a regular test's waits on the network at once; an auto-scan's
  // probe is left to end on its own, as the stop waits for the scan and keeps what it found.
  std::optional<platform::CancelScope> stop;
  if (m_regular) stop.emplace(m_road->GetTestStop());
  return first ? m_copy->BeginTest(m_regular, resume) : m_copy->ContinueTest(m_regular, resume);
}

bool CTestThread::Run() {
  if (!m_agent) return true;
  TTavrixPlugin& agent = *m_agent;
  const bool first = !m_waiting;
  if (first) {
    if (!m_prepared) {
      TReadGuard read(agent.GetLock());
      read.Lock(TReadWriteLock::kInfinite);
      Prepare();
    }
  }
  TWriteGuard lock(agent.GetLock());

  if (first && m_prepareFailed) {
    // The agent is free for its next test. Logged with no agent lock held: the log semaphore
    // comes before the agents' locks.
    lock.Lock(TReadWriteLock::kInfinite);
    Detach(m_copy);
    lock.Unlock();
    m_road->LogSystemMessage(m_prepareFailure);
    if (m_finished) m_finished->Set();
    return true;
  }

  bool failedWithException = false;
  TString caught;
  try {
    TTavrixPlugin::TTestStep step;
    if (first) {
      // The test timer runs from here; the live agent takes the reading with the results.
      // A connect made ahead counts in the test's time, as when the kind connects itself.
      m_startTick = m_firstConnect ? m_firstConnect->startTick
                                   : TTavrixPlugin::TestTimerTick(*m_timerClock);
      m_startTime.store(m_road->NowSeconds());
      m_copy->SetResultText("");
      // The test itself, on the copy, with the live agent unlocked.
      TFirstConnect::TScope firstConnect(m_firstConnect);
      step = RunStep(true);
      m_firstConnect.reset();
    } else {
      step = RunStep(false);
    }
    while (step == TTavrixPlugin::TTestStep::kWaiting) {
      // The test waits with no thread of its own: the wait's end hands it to a worker again,
      // unless it has ended already, when this thread takes it on.
      m_waiting = true;
      if (m_waitParties.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
      step = RunStep(false);
    }
    m_waiting = false;
    const bool passed = step == TTavrixPlugin::TTestStep::kPassed;

    lock.Lock(TReadWriteLock::kInfinite);
    // A test the stop cut short has no outcome: neither Ok nor failed, nothing written back.
    if (IsCurrent() && !StoppedEarly()) {
      agent.StartTestTimerAt(m_startTick);
      CountAndWriteBack(agent, *m_copy, passed);
    }
  } catch (...) {
    failedWithException = true;
    m_waiting = false;
    caught = DescribeCaughtException("an agent's test");
  }

  if (failedWithException) {
    lock.Lock(TReadWriteLock::kInfinite);
    // An error that the stop's cancelled wait raised is no failure of the agent either.
    const bool current = IsCurrent() && !StoppedEarly();
    if (current) {
      try {
        agent.StartTestTimerAt(m_startTick);
        agent.StopTestTimer(false);
      } catch (...) {
        caught += TString("; ") + DescribeCaughtException("stopping an agent's test timer");
      }
    }
    Detach(m_copy);
    lock.Unlock();
    // Logged with no agent lock held: the log semaphore comes before the agents' locks.
    m_road->LogSystemMessage(caught);
    if (current) {
      m_road->LogSystemMessage(
          TString::Formatted("Agent exception not handled %s", m_agentName.CStr()));
    }
    if (m_finished) m_finished->Set();
    return true;
  }

  // An abandoned thread leaves the agent to the thread that replaced it and takes
  // its working copy with it.
  Detach(m_copy);
  lock.Unlock();
  if (m_finished) m_finished->Set();
  return true;
}

void CTestThread::CountAndWriteBack(TTavrixPlugin& agent, TTavrixPlugin& copy, bool passed) {
  const uint32_t previousStatus = m_previousStatus;
  const uint32_t generation = m_generation;
  TAlarmState& alarm = agent.GetAlarmState();
  const uint32_t now = Now();
  if (!passed) {
    alarm.SetFailures(alarm.GetFailures() + 1);
    if (alarm.GetFailures() < generation) {
      alarm.SetLastAlarmTime(0);
      agent.SetStatus(TTavrixPlugin::kStatusFailed);
    } else {
      agent.SetStatus(TTavrixPlugin::kStatusAlarm);
      if (IStatisticsCollection* status = agent.GetStatusCollection()) {
        status->StoreValue(now, kStatusSampleAlarm);
      }
    }
    agent.StopTestTimer(false);
  } else {
    alarm.SetFailures(0);
    if (IStatisticsCollection* status = agent.GetStatusCollection()) {
      status->StoreValue(now, kStatusSampleOk);
    }
    if (agent.GetStatus() == TTavrixPlugin::kStatusAlarm) {
      agent.SetStatus(TTavrixPlugin::kStatusFailed);
    } else if (agent.GetStatus() == TTavrixPlugin::kStatusFailed) {
      agent.SetStatus(TTavrixPlugin::kStatusOk);
    }
    agent.StopTestTimer(true);
  }
  agent.CountTest();

  agent.CopyStatisticsFrom(copy);
  agent.ClearErrorLog();
  for (int i = 0; i < copy.GetErrorLogCount(); ++i) {
    agent.AppendErrorLogEntry(copy.GetErrorLogEntry(i));
  }
  agent.SetLastTestTime(now);
  agent.RecordStatusChange(previousStatus);
  if (m_regular) m_road->AgentStateChanged(agent, previousStatus);
}

}  // namespace ov
