// The manager's alarm road: what follows a completed test.
#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"

namespace ov {

void TTavrixCore::AgentStateChanged(TTavrixPlugin& agent, uint32_t previousStatus) {
  // The alarm and restart steps come here; until then the observer sees every change.
  if (m_agentStateObserver) m_agentStateObserver(agent, previousStatus);
}

}  // namespace ov
