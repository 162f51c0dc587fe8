// The kinds a scheduled event can have as its pages know them: the action type number, the
// form word (`lstEventType`, `event_type`), the template flag the event form shows its fields
// by, and which form field fills which of the event's ten parameters and which template
// variable shows it again. The store and the pages read the one table; a word outside it is no
// event type. Constant data; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "model/TAlarmAction.h"

namespace ov {

// How a field enters its parameter and comes back into the form.
enum class TEventFieldRule : uint8_t {
  kText,      // the trimmed text
  kLines,     // the trimmed text with CR LF made LF (a text area)
  kNumber,    // written only when it reads as a number other than 0
  kGroup,     // a chosen operator group, operator or report: 0 (none) empties the
  kOperator,  // parameter; the form shows the select loop the variable names with the
  kReport,    // choice marked
  kPassword,  // written only when not empty; never shown
  kFlag,      // "1" when the check box is posted, else "0"; shown as "checked"
  kButton,    // a radio choice written like kNumber, shown as "TYPE_<n>_SEL" = "checked"
  kTarget,    // a trigger target's id written like kNumber, shown by its name
};

struct TEventField {
  int param;
  std::string_view field;
  TEventFieldRule rule;
  std::string_view variable;  // the form's variable or select loop ("" for none)
  int fallback = 0;           // kButton: the choice shown when none is known
};

struct TEventType {
  uint32_t type;
  std::string_view word;
  std::string_view flag;
  std::span<const TEventField> fields;
  std::string_view group = {};  // the flag of the kinds that share a part of the form
};

namespace event_fields {

using R = TEventFieldRule;

inline constexpr TEventField kMail[] = {{0, "lstOperatorGroup", R::kGroup, "l1"},
                                        {1, "lstOperator", R::kOperator, "l2"},
                                        {2, "txtRecipent", R::kText, "extra_recipent"},
                                        {3, "txtMailContent", R::kText, "mail_text"}};
inline constexpr TEventField kSms[] = {{0, "lstOperatorGroup", R::kGroup, "l1"},
                                       {1, "lstOperator", R::kOperator, "l2"},
                                       {2, "txtRecipent", R::kText, "extra_recipent"},
                                       {3, "txtSMSContent", R::kText, "sms_text"}};
// The extra recipient is read from the field the store page checks and shows.
inline constexpr TEventField kPageGate[] = {{0, "lstOperatorGroup", R::kGroup, "l1"},
                                            {1, "lstOperator", R::kOperator, "l2"},
                                            {2, "txtRecipent", R::kText, "extra_recipent"},
                                            {3, "txtPGContent", R::kText, "pg_text"}};
inline constexpr TEventField kWindowsCommand[] = {{0, "txtProgram", R::kText, "EXECPROGRAM"},
                                                  {1, "txtParams", R::kText, "EXECPROGRAMPARAM"}};
inline constexpr TEventField kRemoteCommand[] = {{0, "txtProgram", R::kText, "EXECPROGRAM"},
                                                 {1, "txtHost", R::kText, "EXECHOST"},
                                                 {2, "txtPort", R::kText, "EXECPORT"},
                                                 {3, "txtUsername", R::kText, "EXECUSERNAME"},
                                                 {4, "txtPassword", R::kPassword, ""},
                                                 {5, "chkTelnet", R::kFlag, "USE_TELNET"}};
inline constexpr TEventField kService[] = {{0, "txtService", R::kText, "SERVICENAME"},
                                           {1, "txtHost", R::kText, "SERVICEHOST"}};
inline constexpr TEventField kClearEventLog[] = {{0, "txtHost", R::kText, "EVENTLOGHOST"},
                                                 {1, "txtLogname", R::kText, "EVENTLOGNAME"}};
inline constexpr TEventField kNetSend[] = {{0, "txtUser", R::kText, "username"},
                                           {1, "txtHost", R::kText, "hostname"},
                                           {2, "txtNetSendContent", R::kText, "netsend_text"}};
inline constexpr TEventField kWakeOnLan[] = {{0, "txtMAC", R::kText, "MACADDRESS"},
                                             {1, "txtRetryCount", R::kText, "RETRYCOUNT"},
                                             {2, "txtRetryInterval", R::kText, "RETRYINTERVAL"}};
// The target directory is stored as entered and used as a folder of this server.
inline constexpr TEventField kReport[] = {{0, "lstReports", R::kReport, "l1"},
                                          {1, "lstOperatorGroup", R::kGroup, "l2"},
                                          {2, "lstOperator", R::kOperator, "l3"},
                                          {3, "txtRecipent", R::kText, "extra_recipent"},
                                          {4, "txtUNCDir", R::kText, "unc_dir"},
                                          {5, "txtFTPHost", R::kText, "ftp_host"},
                                          {6, "txtFTPPort", R::kNumber, "ftp_port"},
                                          {7, "txtFTPUser", R::kText, "ftp_user"},
                                          {8, "txtFTPPass", R::kPassword, ""}};
inline constexpr TEventField kHttp[] = {{0, "txtURL", R::kText, "URL"},
                                        {1, "txtPort", R::kNumber, "HTTPPORT"},
                                        {2, "btnType", R::kButton, "", 0},
                                        {3, "txtParameters", R::kLines, "HTTP_PARAMETERS"},
                                        {4, "chkSSL", R::kFlag, "SSLCHECKED"},
                                        {5, "txtUsername", R::kText, "HTTPUSERNAME"},
                                        {6, "txtPassword", R::kPassword, ""},
                                        {7, "txtProxyServer", R::kText, "HTTPPROXY"},
                                        {8, "txtProxyPort", R::kNumber, "HTTPPROXYPORT"}};
inline constexpr TEventField kTrigger[] = {{0, "param1", R::kTarget, ""},
                                           {1, "param2", R::kTarget, ""}};
// The previous calendar month unless the last week (1) was chosen.
inline constexpr TEventField kUptime[] = {{0, "btnType", R::kButton, "", 2}};

}  // namespace event_fields

// In the order the form page compares the words. The list reset of the alarm actions is left
// out: it has no meaning without an alarm, and an event stored with it never ran.
inline constexpr TEventType kEventTypes[] = {
    {TAlarmAction::kSendMail, "mail", "TYPE_MAIL", event_fields::kMail, "TYPE_RECIPIENTS"},
    {TAlarmAction::kTriggerAgent, "trigger", "TYPE_TRIGGER", event_fields::kTrigger},
    {TAlarmAction::kHttpRequest, "httpgetpost", "TYPE_HTTP_GETPOST", event_fields::kHttp},
    {TAlarmAction::kCreateReport, "report", "TYPE_REPORT", event_fields::kReport},
    {TAlarmAction::kSendSms, "sms", "TYPE_SMS", event_fields::kSms, "TYPE_RECIPIENTS"},
    {TAlarmAction::kNetSend, "netsend", "TYPE_NETSEND", event_fields::kNetSend},
    {TAlarmAction::kWakeOnLan, "wakeon", "TYPE_WAKEON", event_fields::kWakeOnLan},
    {TAlarmAction::kPageGate, "pagegate", "TYPE_PAGEGATE", event_fields::kPageGate,
     "TYPE_RECIPIENTS"},
    {TAlarmAction::kWindowsCommand, "execwin", "TYPE_EXEC_WIN", event_fields::kWindowsCommand},
    {TAlarmAction::kRemoteCommand, "execssh", "TYPE_EXEC_SSH", event_fields::kRemoteCommand},
    {TAlarmAction::kStartService, "service_start", "TYPE_SERVICE_START", event_fields::kService,
     "TYPE_SERVICE"},
    {TAlarmAction::kStopService, "service_stop", "TYPE_SERVICE_STOP", event_fields::kService,
     "TYPE_SERVICE"},
    {TAlarmAction::kPauseService, "service_pause", "TYPE_SERVICE_PAUSE", event_fields::kService,
     "TYPE_SERVICE"},
    {TAlarmAction::kContinueService, "service_continue", "TYPE_SERVICE_CONTINUE",
     event_fields::kService, "TYPE_SERVICE"},
    {TAlarmAction::kRestartService, "service_restart", "TYPE_SERVICE_RESTART",
     event_fields::kService, "TYPE_SERVICE"},
    {TAlarmAction::kClearEventLog, "cleareventlog", "TYPE_CLEAREVENTLOG",
     event_fields::kClearEventLog},
    {TAlarmAction::kRefreshUptime, "calcuptimestat", "TYPE_REFRESH_UPTIME", event_fields::kUptime},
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
