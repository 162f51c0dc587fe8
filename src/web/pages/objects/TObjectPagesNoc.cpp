// The two NOC view pages of the object module: one template, "nocview.xsi", filled from the
// network or the host view's data operation and the newest log entries. The pages test no
// rights bit beyond a valid session (or the quick login's checked operator); the own-objects
// right narrows what they show. Every value is escaped as it enters its variable.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/TOperator.h"
#include "foundation/TPropertyRecord.h"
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

// The leading decimal number of a counter's value; 0 for none.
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

// The cells of the NOC view: an empty one and one per icon, made once a page.
class TObjectPages::TCellRows {
 public:
  // The cell of column `k` of the row: the row holds cells only for the kinds it has (a
  // few), in column order.
  const TTemplateLoopRow& Get(const TNocRow& row, int k) {
    const auto found = std::find_if(row.cells.begin(), row.cells.end(),
                                    [k](const TNocCell& cell) { return cell.kind == k; });
    if (found == row.cells.end() || found->status == 0) return m_empty;
    const char* icon =
        GetNocCellStatusIcon(found->status, found->hasDeactivated, found->allDeactivated,
                             row.objectDisabled, row.networkDisabled);
    auto made = m_byIcon.find(icon);
    if (made == m_byIcon.end()) {
      made = m_byIcon.emplace(icon, TTemplateLoopRow()).first;
      made->second.AddValue("STATUS_AVAILABLE", 1);
      made->second.AddValue("agentstatus", icon);
      made->second.AddValue("agentstatus_title", CellWord(icon));
    }
    return made->second;
  }

 private:
  TTemplateLoopRow m_empty;
  std::map<std::string, TTemplateLoopRow, std::less<>> m_byIcon;
};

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

  TCellRows cellRows;
  TTemplateParams variables;
  // Lives until the page is sent: the rows are made from it while the page is written.
  TNocView view;
  TString error;
  // A view that could not be read (a lock busy too long) leaves the page with its log only:
  // the wall screen refreshes by itself and tries again.
  if (ReadNocView(perObject, view, login, ownObjects, error)) {
    const TNameValueList& counters = view.counters;
    const TString status = counters.GetText("noc_status");
    variables.AddValue("noc_status", PageColour(status));
    variables.AddValue("noc_status_title", PageWord(status));
    variables.AddValue("operator_dutycount", counters.GetText("noc_scheduledop").View());
    variables.AddValue("operator_activecount", counters.GetText("noc_activeop").View());
    const TString deactivated = TString::Formatted(
        "%s/%s/%s", counters.GetText("noc_deactag").CStr(),
        counters.GetText("noc_deactobj").CStr(), counters.GetText("noc_deactnet").CStr());
    variables.AddValue("noc_deactivated", deactivated.View());

    const TPropertyRecordList& kinds = view.kinds.GetRecords();
    TTemplateVariable* kindLoop = variables.AddLoop("lAgentType");
    for (int k = 0; k < kinds.GetCount(); ++k) {
      const TPropertyRecord& kind = kinds.GetAt(k);
      TTemplateLoopRow& row = *kindLoop->AddRow();
      row.AddValue("typeName", kind.GetText("texticon").View());
      // A kind without a text icon is headed by its name.
      if (!kind.GetText("texticon").IsEmpty()) row.AddValue("typeHasIcon", 1);
      row.AddValue("typeTitle", kind.GetText("shortname").View());
      row.AddValue("typeBgColor", k % 2 == 0 ? "#e0e0e0" : "#e8e8f0");
    }

    // The rows are made as the page is written: at 50,000 hosts all of them at once were
    // gigabytes for a page of tens of megabytes. A cell is one of a few fixed rows.
    const int kindCount = kinds.GetCount();
    // Pointers by value: the cells' source outlives this call and the row's.
    auto makeCell = [cells = &cellRows](const TNocRow& noc) {
      return [row = &noc, cells](int k, TTemplateLoopRow&) -> const TTemplateLoopRow& {
        return cells->Get(*row, k);
      };
    };
    auto makeRow = [&view, makeCell, kindCount](int r, TTemplateLoopRow& row)
        -> const TTemplateLoopRow& {
      const TNocRow& noc = view.rows[static_cast<size_t>(r)];
      row.AddValue("object_name", noc.name.View());
      row.AddValue("objectBgColor", r % 2 == 0 ? "#A2BFDD" : "#e0e0e0");
      row.AddLoop("lObjectAgentStatus")->SetRowSource(kindCount, makeCell(noc));
      return row;
    };
    variables.AddLoop("lObjectLoop")->SetRowSource(static_cast<int>(view.rows.size()), makeRow);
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
