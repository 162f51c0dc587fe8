// The executors that wake operators - mail (type 1), SMS (type 2) and PageGate (type 11) -
// entered in an action thread's dispatch table. Each job gets a fresh executor object on the
// action thread; the manager must outlive the thread.
#pragma once

namespace ov {

class IActionContext;
class TTavrixActionThread;

// REQUIRES: before the thread starts.
void RegisterNotificationExecutors(TTavrixActionThread& thread, IActionContext& context);

}  // namespace ov
