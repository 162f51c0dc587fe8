// The manager's administration switches and the small operations that go with them.
#include <algorithm>

#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"

namespace ov {

void TTavrixCore::DisableTesting() {
  LogSystemMessage("System administrator has disabled all testing", 0);
  m_testingDisabled.store(true);
}

void TTavrixCore::EnableTesting() {
  LogSystemMessage("System administrator has enabled all testing", 0);
  m_testingDisabled.store(false);
}

void TTavrixCore::DisableActions() {
  LogSystemMessage("System administrator has disabled all actions", 0);
  m_actionsDisabled.store(true);
}

void TTavrixCore::EnableActions() {
  LogSystemMessage("System administrator has enabled all actions", 0);
  m_actionsDisabled.store(false);
}

void TTavrixCore::DisableStatistics() {
  LogSystemMessage("System administrator disabled statistical data storage", 0);
  m_statisticsDisabled.store(true);
}

void TTavrixCore::EnableStatistics() {
  LogSystemMessage("System administrator enabled statistical data storage", 0);
  m_statisticsDisabled.store(false);
}

void TTavrixCore::FlushStatisticsNow() {
  if (m_statisticsThread) m_statisticsThread->ForceFlush();
}

void TTavrixCore::RemoveDuplicateStrings(TPtrArray<TString>& strings) {
  for (int i = 0; i < strings.GetCount(); ++i) {
    for (int j = strings.GetCount() - 1; j > i; --j) {
      if (strings[j] == strings[i]) strings.RemoveAt(j);
    }
  }
}

uint32_t TTavrixCore::GetAlarmGeneration(const TTavrixPlugin& agent) const {
  return agent.GetAlarmGeneration();
}

}  // namespace ov
