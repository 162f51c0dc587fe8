#include "agents/AgentSshClient.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "core/IAgentContext.h"
#include "core/TInitSettings.h"

namespace ov {

void PrepareAgentSshClient(TSshClient& client, const TTavrixPlugin& agent) {
  PrepareAgentSshClient(client, agent.GetContext());
}

void PrepareAgentSshClient(TSshClient& client, IAgentContext* context) {
  const std::chrono::milliseconds connectTimeout =
      context != nullptr ? context->GetInitSettings().GetConnectTimeout()
                         : TInitSettings::kDefaultConnectTimeout;
  // The connect limit counts in rounds of one second.
  client.m_nConnectTimeout =
      static_cast<uint32_t>(std::max<int64_t>(1, (connectTimeout.count() + 999) / 1000));
  if (context == nullptr) return;
  const TInitSettings& settings = context->GetInitSettings();
  client.m_nMaxOutput = static_cast<int32_t>(settings.GetSshMaxOutput());
  client.m_bLegacyAlgorithms = settings.AreSshLegacyAlgorithmsOn();
  client.m_sKnownHostsPath = std::string(context->MakeRootPath(kAgentKnownHostsFile).View());
  client.m_pContext = context;
}

}  // namespace ov
