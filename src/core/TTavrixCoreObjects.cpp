// The manager's look-ups in the model for the agents and objects it is the context of: the
// network of an id and the agent message's network name.
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"

namespace ov {

TRefPtr<TNetwork> TTavrixCore::FindNetwork(uint32_t id) const {
  return m_model->GetObjectStore().FindNetwork(id);
}

void TTavrixCore::LogAgentMessage(TTavrixObject* object, TTavrixPlugin* agent,
                                  const TString& text) {
  if (object == nullptr) return;
  TLogFanOut::TAgentSource source;
  {
    // Looked up and released before the log semaphore: see the lock order.
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
    if (objects.Lock(kLockTimeoutMs)) {
      const TRefPtr<TNetwork> network =
          m_model->GetObjectStore().FindNetwork(object->GetNetworkId());
      if (network) source.networkName = network->GetName();
    }
  }
  source.objectName = object->GetName();
  source.objectAddress = object->GetDestination();
  source.objectId = static_cast<int32_t>(object->GetId());
  source.operatorGroupId = static_cast<int32_t>(object->GetOperatorGroupId());
  if (agent != nullptr) {
    source.agentName = agent->GetName();
    source.agentId = static_cast<int32_t>(agent->GetId());
  }
  m_systemLog.LogAgentMessage(source, text);
}

}  // namespace ov
