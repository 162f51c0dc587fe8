// The two NOC view pages of the object module: one template, "nocview.xsi", filled from the
// network or the host view's data operation and the newest log entries. The pages test no
// rights bit beyond a valid session (or the quick login's checked operator); the own-objects
// right narrows what they show. Every value is escaped as it enters its variable.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/StatusIcons.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr int kLogRows = 5;

// The leading decimal number of a pair's value; 0 for none.
int NumberOf(const TString& text) { return std::atoi(text.CStr()); }

const char* PageColour(const TString& status) {
  if (status.IsEmpty()) return "";
  switch (NumberOf(status)) {
    case 1:
      return "#4EA263";
    case 2:
      return "#F0EC6E";
    case 3:
      return "#C03549";
    default:
      return "";
  }
}

// The word beside the page's colour.
const char* PageWord(const TString& status) {
  if (status.IsEmpty()) return "";
  switch (NumberOf(status)) {
    case 1:
      return "Ok";
    case 2:
      return "Failed";
    case 3:
      return "Alarm";
    default:
      return "";
  }
}

// The word beside a cell's icon, so that a state is never told by colour alone.
const char* CellWord(std::string_view icon) {
  if (icon == "sym_on.gif") return "Ok";
  if (icon == "sym_yellow.gif") return "Failed";
  if (icon == "sym_off.gif") return "Alarm";
  if (icon == "sym_grey.gif") return "Deactivated";
  return "";
}

// The first line of a log message (a CR LF ends it before a lone LF does); a message whose
// first line break stands at its very start is shown whole rather than as an empty line.
std::string_view FirstLine(std::string_view message) {
  size_t end = message.find("\r\n");
  if (end == 0) return message;
  if (end == std::string_view::npos) {
    end = message.find('\n');
    if (end == 0 || end == std::string_view::npos) return message;
  }
  return message.substr(0, end);
}

}  // namespace

void TObjectPages::NetworkNocPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request, const TString& operatorName,
                                  bool quickLogin) {
  RenderNocPage(false, server, connection, request, operatorName, quickLogin);
}

void TObjectPages::ObjectNocPage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const TString& operatorName,
                                 bool quickLogin) {
  RenderNocPage(true, server, connection, request, operatorName, quickLogin);
}

void TObjectPages::RenderNocPage(bool perObject, THttpServer& server,
                                 THttpConnection& connection, THttpRequest& request,
                                 const TString& operatorName, bool quickLogin) {
  uint32_t rights = 0;
  TString login;
  if (quickLogin) {
    rights = server.GetOperatorAccess(operatorName);
    login = operatorName;
  } else {
    if (!server.GetSessionUser(request, login)) {
      ShowMessagePage(server, connection, request, kNoAccess, kHomePage);
      return;
    }
    rights = server.GetSessionAccess(request);
  }
  const bool ownObjects = (rights & TOperator::kRightOwnObjects) != 0;

  TTemplateParams variables;
  TNameValueList kinds;
  TNameValueList rows;
  TNameValueList counters;
  TString error;
  const bool read = perObject
                        ? GetObjectNocView(kinds, rows, counters, login, ownObjects, error)
                        : GetNetworkNocView(kinds, rows, counters, login, ownObjects, error);
  // A view that could not be read (a lock busy too long) leaves the page with its log only:
  // the wall screen refreshes by itself and tries again.
  if (read) {
    const TString status = counters.GetText("noc_status");
    variables.AddValue("noc_status", PageColour(status));
    variables.AddValue("noc_status_title", PageWord(status));
    variables.AddValue("operator_dutycount", counters.GetText("noc_scheduledop").View());
    variables.AddValue("operator_activecount", counters.GetText("noc_activeop").View());
    const TString deactivated = TString::Formatted(
        "%s/%s/%s", counters.GetText("noc_deactag").CStr(),
        counters.GetText("noc_deactobj").CStr(), counters.GetText("noc_deactnet").CStr());
    variables.AddValue("noc_deactivated", deactivated.View());

    TTemplateVariable* kindLoop = variables.AddLoop("lAgentType");
    for (int k = 0; k < kinds.GetRecords().GetCount(); ++k) {
      const TPropertyRecord& kind = kinds.GetRecords().GetAt(k);
      TTemplateLoopRow& row = *kindLoop->AddRow();
      row.AddValue("typeName", kind.GetText("texticon").View());
      // A kind without a text icon is headed by its name.
      if (!kind.GetText("texticon").IsEmpty()) row.AddValue("typeHasIcon", 1);
      row.AddValue("typeTitle", kind.GetText("shortname").View());
      row.AddValue("typeBgColor", k % 2 == 0 ? "#e0e0e0" : "#e8e8f0");
    }

    const char* nameField = perObject ? "object_name" : "network_name";
    TTemplateVariable* rowLoop = variables.AddLoop("lObjectLoop");
    for (int r = 0; r < rows.GetRecords().GetCount(); ++r) {
      const TPropertyRecord& record = rows.GetRecords().GetAt(r);
      const bool networkOff = record.GetInt("network_disabled") != 0;
      // The network view has no host flag: the network's stands for both.
      const bool objectOff = perObject ? record.GetInt("object_disabled") != 0 : networkOff;
      TTemplateLoopRow& row = *rowLoop->AddRow();
      row.AddValue("object_name", record.GetText(nameField).View());
      row.AddValue("objectBgColor", r % 2 == 0 ? "#A2BFDD" : "#e0e0e0");
      TTemplateVariable* cells = row.AddLoop("lObjectAgentStatus");
      // One cell per kind column; the row's records cover only the kinds it has, in order.
      int next = 0;
      for (int k = 0; k < kinds.GetRecords().GetCount(); ++k) {
        TTemplateLoopRow& cell = *cells->AddRow();
        if (next >= record.GetChildCount()) continue;
        const TRefPtr<TPropertyRecord> child = record.GetChild(next);
        if (child->GetInt("type_index", -1) != k) continue;
        ++next;
        const int typeStatus = NumberOf(child->GetText("type_status"));
        if (typeStatus == 0) continue;
        const char* icon = GetNocCellStatusIcon(
            typeStatus, NumberOf(child->GetText("type_hasdeactivated")) != 0,
            NumberOf(child->GetText("type_alldeactivated")) != 0, objectOff, networkOff);
        cell.AddValue("STATUS_AVAILABLE", 1);
        cell.AddValue("agentstatus", icon);
        cell.AddValue("agentstatus_title", CellWord(icon));
      }
    }
  }

  TPtrArray<TString> times;
  TPtrArray<TString> sources;
  TPtrArray<TString> messages;
  TPtrArray<int32_t> groupIds;
  GetLogEntryText(times, sources, messages, groupIds, login, 10, 0);
  TTemplateVariable* logLoop = variables.AddLoop("logLoop");
  const int shown = std::min(kLogRows, std::min({times.GetCount(), sources.GetCount(),
                                                 messages.GetCount(), groupIds.GetCount()}));
  for (int i = 0; i < shown; ++i) {
    TTemplateLoopRow& row = *logLoop->AddRow();
    if (groupIds[i] == -1) row.AddValue("LOGENTRY_ALARM", 1);
    const std::string_view time = times[i].View();
    const size_t blank = time.find(' ');
    row.AddValue("logDate", blank == std::string_view::npos ? std::string_view()
                                                            : time.substr(0, blank));
    row.AddValue("logTime",
                 blank == std::string_view::npos ? time : time.substr(blank + 1));
    row.AddValue("logSource", sources[i].View());
    row.AddValue("logText", FirstLine(messages[i].View()));
  }
  server.RenderPage(connection, request, variables, "nocview.xsi", nullptr, nullptr);
}

}  // namespace ov
