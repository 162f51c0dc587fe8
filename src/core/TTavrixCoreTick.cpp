// The manager's tick: the system log's flush, the dependency threads' and the test road's
// turn, the scheduler, the delayed save and the memory an outage took given back; and the
// alarm road's entry after a test.
#include <chrono>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "platform/ProcessFigures.h"

namespace ov {

int64_t TTavrixCore::NowSeconds() const {
  return m_clock->SystemSeconds();
}

void TTavrixCore::Tick() {
  // Before the pass: the tests left over from earlier ticks.
  const int underWay = GetRegisteredThreadCount();
  try {
    if (m_running.load()) {
      m_systemLog.FlushLog(false);
      ServiceProviderReport();
      m_testRoad->StartDependencyThreads();

      // References only: the objects lock is released before any object is looked at.
      TPtrArray<TRefPtr<TTavrixObject>> all;
      TPtrArray<TRefPtr<TTavrixObject>> toTest;
      {
        TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
        if (objects.Lock(kLockTimeoutMs)) {
          for (const TRefPtr<TTavrixObject>& object : m_model->GetObjectStore().GetObjects()) {
            all.Add(object);
            // Only an existing inactive network keeps its objects out; an object whose
            // network is missing is tested.
            const TRefPtr<TNetwork> network = m_model->GetObjectStore().FindNetwork(object->GetNetworkId());
            if (network && !network->IsActive()) continue;
            toTest.Add(object);
          }
        }
      }
      // One clock read for the pass: the due checks compare against the tick's own time.
      m_testRoad->TestDueAgents(toTest, NowSeconds());

      if (m_scheduler) {
        TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kWrite}});
        if (scheduler.Lock(kLockTimeoutMs)) m_scheduler->Run(all);
      }
    }
    m_settingsFile.SaveIfDue();
    m_settingsFile.BackupIfDue();
    // After the tick's work, so that no test of this tick waits for it.
    if (m_outageMemory.Look(underWay)) platform::ReturnFreeHeapMemory();
  } catch (...) {
    // The tick ends here; the next one runs as usual.
    m_systemLog.LogCaughtException("the tick");
  }
}

// ---- The alarm road's entry after a regular test ----

void TTavrixCore::AgentStateChanged(TTavrixPlugin& agent, uint32_t previousStatus) {
  const TRefPtr<TTavrixPlugin> hold(&agent);
  if (agent.IsActive()) m_alarmRoad.Run(agent, previousStatus);
  // The observer sees the state the road leaves (a recovery ends Ok).
  if (m_agentStateObserver) m_agentStateObserver(agent, previousStatus);
}

}  // namespace ov
