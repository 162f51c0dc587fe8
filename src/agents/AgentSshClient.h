// The SSH2 client as the agents use it: named "OVT SSH client V1.29", trusting the host keys
// recorded in the root folder's ssh_known_hosts, its connect limit, output cap and algorithm
// choice taken from the agent context's init.cfg, its log lines going to the context. Free
// functions on the caller's client; one thread.
#pragma once

#include "clients/ssh/TSshClient.h"
#include "core/TTavrixPlugin.h"

namespace ov {

inline constexpr const char* kAgentSshClientName = "OVT SSH client V1.29";
// The trusted host keys, in the root folder.
inline constexpr const char* kAgentKnownHostsFile = "ssh_known_hosts";

// Sets the client up from the agent's context (its defaults without one).
void PrepareAgentSshClient(TSshClient& client, const TTavrixPlugin& agent);
// The same from a context alone, for the host lists that run without an agent.
void PrepareAgentSshClient(TSshClient& client, IAgentContext* context);

}  // namespace ov
