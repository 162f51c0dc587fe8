// The executors that reach other machines over the network - wake-on-LAN (type 14), FTP
// transfer (type 16), SNMP set (type 17) and HTTP request (type 19) - entered in an action
// thread's dispatch table. Each job gets a fresh executor on the action thread; the manager
// must outlive the thread.
#pragma once

namespace ov {

class IActionContext;
class TTavrixActionThread;

// REQUIRES: before the thread starts.
void RegisterNetworkExecutors(TTavrixActionThread& thread, IActionContext& context);

}  // namespace ov
