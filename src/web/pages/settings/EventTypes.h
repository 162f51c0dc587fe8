// The kinds a scheduled event can have as its pages know them: the action type number, the
// form word (`lstEventType`, `event_type`) and the template flag the event form shows its
// fields by. The store and the pages read the one table; a word outside it is no event type.
// Constant data; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/TAlarmAction.h"

namespace ov {

struct TEventType {
  uint32_t type;
  std::string_view word;
  std::string_view flag;
};

// In the order the form page compares the words. The list reset of the alarm actions is left
// out: it has no meaning without an alarm, and an event stored with it never ran.
inline constexpr TEventType kEventTypes[] = {
    {TAlarmAction::kSendMail, "mail", "TYPE_MAIL"},
    {TAlarmAction::kTriggerAgent, "trigger", "TYPE_TRIGGER"},
    {TAlarmAction::kHttpRequest, "httpgetpost", "TYPE_HTTP_GETPOST"},
    {TAlarmAction::kCreateReport, "report", "TYPE_REPORT"},
    {TAlarmAction::kSendSms, "sms", "TYPE_SMS"},
    {TAlarmAction::kNetSend, "netsend", "TYPE_NETSEND"},
    {TAlarmAction::kWakeOnLan, "wakeon", "TYPE_WAKEON"},
    {TAlarmAction::kPageGate, "pagegate", "TYPE_PAGEGATE"},
    {TAlarmAction::kWindowsCommand, "execwin", "TYPE_EXEC_WIN"},
    {TAlarmAction::kRemoteCommand, "execssh", "TYPE_EXEC_SSH"},
    {TAlarmAction::kStartService, "service_start", "TYPE_SERVICE_START"},
    {TAlarmAction::kStopService, "service_stop", "TYPE_SERVICE_STOP"},
    {TAlarmAction::kPauseService, "service_pause", "TYPE_SERVICE_PAUSE"},
    {TAlarmAction::kContinueService, "service_continue", "TYPE_SERVICE_CONTINUE"},
    {TAlarmAction::kRestartService, "service_restart", "TYPE_SERVICE_RESTART"},
    {TAlarmAction::kClearEventLog, "cleareventlog", "TYPE_CLEAREVENTLOG"},
    {TAlarmAction::kRefreshUptime, "calcuptimestat", "TYPE_REFRESH_UPTIME"},
};

// The row of the word (compared exactly, case included), null for none.
inline const TEventType* FindEventType(std::string_view word) {
  for (const TEventType& row : kEventTypes) {
    if (row.word == word) return &row;
  }
  return nullptr;
}
// The row of the type number, null for none (type 0 of an event stored without a kind).
inline const TEventType* FindEventType(uint32_t type) {
  for (const TEventType& row : kEventTypes) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

}  // namespace ov
