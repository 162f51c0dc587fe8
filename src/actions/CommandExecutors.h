// The executors that run commands and control hosts - a program of this server (type 3), a
// remote command (type 4), service control (types 7-10 and 15), clearing an event log (type
// 12) and net send (type 13) - entered in an action thread's dispatch table. Each job gets a
// fresh executor on the action thread; the started programs are collected by one reaper that
// the table keeps. The manager must outlive the thread.
#pragma once

namespace ov {

class IActionContext;
class TTavrixActionThread;

// REQUIRES: before the thread starts.
void RegisterCommandExecutors(TTavrixActionThread& thread, IActionContext& context);

}  // namespace ov
