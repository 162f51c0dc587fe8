// The status icons of the pages: icon, tooltip title and info link of an agent's, an
// object's, a network's or an agent kind's state, and the icon of a NOC view cell. Every page
// module that lists monitored records draws them the same way. Pure functions of their
// arguments; any thread may call them.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

// The flags are tested in the order of the arguments and the first one set decides; only
// without one does the status (1 ok, 2 failed, 3 alarm) choose the icon and title (any
// other status leaves them as they were). Outputs not written keep their content.
void GetAgentStatusIcon(int status, bool agentDeactivated, bool objectDeactivated,
                        bool networkDeactivated, int32_t agentId, int32_t objectId,
                        int32_t networkId, TString& title, TString& link, TString& icon);
void GetObjectStatusIcon(int status, bool allAgentsDeactivated, bool objectDeactivated,
                         bool networkDeactivated, int32_t objectId, int32_t networkId,
                         TString& title, TString& link, TString& icon);
void GetNetworkStatusIcon(int status, bool networkDeactivated, int32_t networkId, TString& title,
                          TString& link, TString& icon);
void GetAgentTypeStatusIcon(int status, bool allAgentsDeactivated, TString& title, TString& icon);
// The icon of a NOC view cell: grey when every agent of the kind is off, when some are off
// and the rest Ok, or when the host or network is off; otherwise the status's icon (empty
// for a status outside 1 to 3). An alarm or failure among partly switched-off agents shows
// whatever the host and network flags say.
const char* GetNocCellStatusIcon(int status, bool hasDeactivated, bool allDeactivated,
                                 bool objectDeactivated, bool networkDeactivated);

}  // namespace ov
