// The log search under the home page's alarm list: the operator's text looked up in the
// system log over one of a few fixed periods around today. The search reads the files on a
// reader of its own (logging never waits for it) after the queued lines are written; an
// operator kept to his own objects sees only their lines.
#include <ctime>

#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr size_t kShownMatches = 1000;

TString FormatLocal(const std::tm& time) {
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &time);
  return TString(text);
}

}  // namespace

void TObjectPages::LogSearchPeriod(int option, int64_t now, TString& from, TString& to) {
  const std::time_t nowTime = static_cast<std::time_t>(now);
  std::tm start{};
  localtime_r(&nowTime, &start);
  start.tm_hour = 0;
  start.tm_min = 0;
  start.tm_sec = 0;
  start.tm_isdst = -1;
  std::tm end = start;
  switch (option) {
    case 1:
    case 5:
      break;
    case 2:  // weeks start on Monday
      start.tm_mday -= (start.tm_wday + 6) % 7;
      end = start;
      end.tm_mday += 6;
      break;
    case 3:  // day 0 of the next month is the last of this one
      start.tm_mday = 1;
      end = start;
      end.tm_mon += 1;
      end.tm_mday = 0;
      break;
    case 4:
      start.tm_mday = 1;
      start.tm_mon = 0;
      end = start;
      end.tm_mon = 11;
      end.tm_mday = 31;
      break;
    default:
      // The zero date for both ends: nothing lies in it.
      from = "1899-12-30 00:00:00";
      to = from;
      return;
  }
  std::mktime(&start);
  std::mktime(&end);
  end.tm_hour = 23;
  end.tm_min = 59;
  end.tm_sec = 59;
  from = FormatLocal(start);
  to = FormatLocal(end);
}

void TObjectPages::IndexLogSearch(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  TString login;
  bool ownObjectsOnly = false;
  TTemplateParams variables;
  if (!ReadHomeSession(server, connection, request, login, ownObjectsOnly, variables)) return;
  if (const TNameValue* posted = request.FindParam("txtLogSearch", 0)) {
    TString text = posted->GetValue();
    text.Trim();
    const TNameValue* optionPair = request.FindParam("lstSearchOpt", 0);
    const int option = optionPair != nullptr ? optionPair->GetInt() : 1;
    variables.AddValue("searchResult", 1);
    variables.AddValue("searchText", text.View());
    // The chosen period stays chosen in the form.
    variables.AddValue(TString::Formatted("searchOpt%d", option).View(), "selected");
    TTemplateVariable* rows = variables.AddLoop("lSearchResult");
    if (text.GetLength() < 3) {
      variables.AddValue("searchMessage", "Search string is too short");
      variables.AddValue("hasSearchMessage", 1);
    } else {
      TString from;
      TString to;
      LogSearchPeriod(option, GetCurrentTime(), from, to);
      TPtrArray<TString> times;
      TPtrArray<TString> sources;
      TPtrArray<TString> messages;
      size_t matchCount = 0;
      SearchLog(from, to, text, login, ownObjectsOnly, times, sources, messages, matchCount);
      if (messages.GetCount() == 0) {
        variables.AddValue("searchMessage", "Nothing found");
        variables.AddValue("hasSearchMessage", 1);
      }
      if (matchCount > kShownMatches) {
        variables.AddValue("searchLimit",
                           "More than 1000 entries found, showing the newest 1000");
        variables.AddValue("hasSearchLimit", 1);
      }
      for (int i = 0; i < messages.GetCount(); ++i) {
        TTemplateLoopRow* row = rows->AddRow();
        row->AddValue("logentry.date", times[i].View());
        row->AddValue("logentry.origin", sources[i].View());
        row->AddValue("logentry.text", messages[i].View());
      }
    }
  }
  AddAlarmAgentList(variables, login, ownObjectsOnly);
  server.RenderPage(connection, request, variables, "index2.xsi", nullptr, nullptr);
}

}  // namespace ov
