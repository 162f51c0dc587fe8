// The home page of the object module and the alarm list it shares with the log search. The
// page only reads, through the data operations; each section stands on its own, so a query
// that fails (a lock not had, an operator not found) leaves out only its own variables. Every
// value enters its variable as plain text and is escaped there; only the tip, fixed HTML of
// the program's own, enters as markup.
#include <cinttypes>
#include <string_view>

#include "core/TAgentValueSet.h"
#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr uint32_t kAlarmOrFailed = 0x1 | 0x4;
constexpr uint32_t kSwitchedOff = 0x2;
constexpr int kSortByName = 0;
constexpr int kStatusFailed = 2;
constexpr int kLogLines = 10;

// The agent values the alarm and switched-off rows read (AddAgentRow, AddAlarmRows); the
// host's name and id the list adds itself.
const TAgentValueSet& RowValues() {
  static const TAgentValueSet kRowValues =
      TAgentValueSet::Of({"icon", "name", "id", "active", "status"});
  return kRowValues;
}

void AddFlag(TTemplateLoopRow& row, const char* name, bool on) {
  if (on) row.AddValue(name, 1);
}

// The rows "l1" and "l2" share: the agent's kind symbol, host and name.
void AddAgentRow(TTemplateLoopRow& row, const TPropertyRecord& record) {
  row.AddValue("agent_icon", record.GetText("icon").View());
  row.AddValue("alarm_objectname", record.GetText("objectname").View());
  row.AddValue("alarm_objectid", record.GetText("objectid").View());
  row.AddValue("alarm_agentname", record.GetText("name").View());
  row.AddValue("alarm_agentid", record.GetText("id").View());
}

// "l1" from the records of the alarm query; switched-off agents only when `withInactive`.
void AddAlarmRows(TTemplateLoopRow& variables, const TNameValueList& records,
                  bool withInactive) {
  TTemplateVariable* loop = variables.AddLoop("l1");
  AddFlag(variables, "AGENTS_IN_ALARMSTATE", records.GetRecords().GetCount() > 0);
  for (int i = 0; i < records.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = records.GetRecords().GetAt(i);
    if (!withInactive && record.GetInt("active") == 0) continue;
    TTemplateLoopRow* row = loop->AddRow();
    AddAgentRow(*row, record);
    row->AddValue("agent_status",
                  record.GetInt("status") == kStatusFailed ? "sym_yellow.gif" : "sym_off.gif");
  }
}

// The two texts of how long the manager has run. The short one shows days from 24 whole
// hours on; each field below the largest has two digits.
void FormatUptime(int64_t seconds, TString& shortText, TString& longText) {
  if (seconds < 0) seconds = 0;
  const int64_t days = seconds / 86400;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 - hours * 60;
  if (hours >= 24) {
    shortText = TString::Formatted("Uptime %" PRId64 " d %02" PRId64 " h %02" PRId64 " m", days,
                                   hours - days * 24, minutes);
  } else {
    shortText = TString::Formatted("Uptime %02" PRId64 " h %02" PRId64 " m %02" PRId64 " s",
                                   hours, minutes, seconds % 60);
  }
  longText = TString::Formatted("%" PRId64 " days, %" PRId64 " hours, %" PRId64 " minutes", days,
                                hours - days * 24, minutes);
}

// A log message up to its first line break: "\r\n" searched from the second character on,
// else "\n" the same way; a break as the very first character stays.
std::string_view FirstLogLine(std::string_view message) {
  if (message.size() < 2) return message;
  size_t cut = message.find("\r\n", 1);
  if (cut == std::string_view::npos) cut = message.find('\n', 1);
  return cut == std::string_view::npos ? message : message.substr(0, cut);
}

}  // namespace

bool TObjectPages::AddAlarmAgentList(TTemplateLoopRow& variables, const TString& operatorLogin,
                                     bool ownObjectsOnly) {
  TNameValueList records;
  TString error;
  if (!GetAgentListValues(records, kAlarmOrFailed, operatorLogin, ownObjectsOnly, kSortByName,
                          true, RowValues(), error)) {
    return false;
  }
  AddAlarmRows(variables, records, true);
  return true;
}

TRefPtr<THttpSession> TObjectPages::ReadHomeSession(THttpServer& server,
                                                    THttpConnection& connection,
                                                    THttpRequest& request, TString& login,
                                                    bool& ownObjectsOnly,
                                                    TTemplateParams& variables) {
  TRefPtr<THttpSession> session = server.FindSession(request);
  if (!session) {
    server.RedirectToLogin(connection);
    return session;
  }
  ownObjectsOnly = (session->GetRights() & TOperator::kRightOwnObjects) != 0;
  login = session->GetUserName();
  variables.AddValue("$USERNAME", login.View());
  return session;
}

void TObjectPages::IndexHome(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request) {
  TString login;
  bool ownObjectsOnly = false;
  TTemplateParams variables;
  const TRefPtr<THttpSession> session =
      ReadHomeSession(server, connection, request, login, ownObjectsOnly, variables);
  if (!session) return;
  TString shortUptime;
  TString longUptime;
  FormatUptime(GetCurrentTime() - GetStartTime(), shortUptime, longUptime);
  variables.AddValue("$TAVRIX_UPTIME", shortUptime.View());
  variables.AddValue("TAVRIX_UPTIME", longUptime.View());

  TNameValueList records;
  TString error;
  if (GetAgentListValues(records, kAlarmOrFailed, login, ownObjectsOnly, kSortByName, true,
                         RowValues(), error)) {
    AddAlarmRows(variables, records, false);
  }

  records.RemoveAll();
  if (GetAgentListValues(records, kSwitchedOff, login, ownObjectsOnly, kSortByName, true,
                         RowValues(), error)) {
    TTemplateVariable* loop = variables.AddLoop("l2");
    AddFlag(variables, "AGENTS_DISABLED", records.GetRecords().GetCount() > 0);
    for (int i = 0; i < records.GetRecords().GetCount(); ++i) {
      AddAgentRow(*loop->AddRow(), records.GetRecords().GetAt(i));
    }
  }

  records.RemoveAll();
  if (GetObjectList(records, login, ownObjectsOnly, 0, error, 1, 1) == 0) {
    TTemplateVariable* loop = variables.AddLoop("l3");
    AddFlag(variables, "OBJECTS_DISABLED", records.GetRecords().GetCount() > 0);
    for (int i = 0; i < records.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& record = records.GetRecords().GetAt(i);
      TTemplateLoopRow* row = loop->AddRow();
      row->AddValue("objectname", record.GetText("objectname").View());
      row->AddValue("objectid", record.GetText("objectid").View());
    }
  }

  records.RemoveAll();
  if (GetNetworkList(records, 1, error, 1)) {
    TTemplateVariable* loop = variables.AddLoop("l5");
    AddFlag(variables, "NETWORKS_DISABLED", records.GetRecords().GetCount() > 0);
    for (int i = 0; i < records.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& record = records.GetRecords().GetAt(i);
      TTemplateLoopRow* row = loop->AddRow();
      row->AddValue("networkname", record.GetText("network_name").View());
      row->AddValue("networkid", record.GetText("network_id").View());
    }
  }

  TPtrArray<TString> times;
  TPtrArray<TString> sources;
  TPtrArray<TString> messages;
  TPtrArray<int32_t> groupIds;
  GetLogEntryText(times, sources, messages, groupIds, login, kLogLines, 0);
  TTemplateVariable* log = variables.AddLoop("l4");
  for (int i = 0; i < messages.GetCount(); ++i) {
    TTemplateLoopRow* row = log->AddRow();
    // The manager's own warnings (a failed login) go to every group.
    AddFlag(*row, "LOGENTRY_ALARM", i < groupIds.GetCount() && groupIds[i] == -1);
    row->AddValue("logentry.date", i < times.GetCount() ? times[i].View() : std::string_view());
    row->AddValue("logentry.origin",
                  i < sources.GetCount() ? sources[i].View() : std::string_view());
    row->AddValue("logentry.text", FirstLogLine(messages[i].View()));
  }

  TTip tip;
  if (session->GetShowTips() && GetTipOfTheDay(tip)) {
    const TString text = tip.text + "<br>" + tip.link;
    variables.Add(TTemplateVariable::FromMarkup("tipoftheday_text", text.View()));
    variables.AddValue("user_want_tipoftheday", 1);
  }

  bool testingOff = false;
  bool actionsOff = false;
  bool shuttingDown = false;
  bool statisticsOff = false;
  if (GetSystemSwitches(testingOff, actionsOff, shuttingDown, statisticsOff)) {
    AddFlag(variables, "SYSTEM_SHUTDOWN", shuttingDown);
    AddFlag(variables, "TESTS_DISABLED", testingOff);
    AddFlag(variables, "ACTIONS_DISABLED", actionsOff);
    AddFlag(variables, "STAT_DISABLED", statisticsOff);
  }

  server.RenderPage(connection, request, variables, "index.xsi", nullptr, nullptr);
}

}  // namespace ov
