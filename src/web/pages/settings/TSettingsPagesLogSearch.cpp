// The log search page: the system log's entries that hold a text, lie in a period and
// belong to an object or agent, newest first, 20 to a page with a link to every page. An
// operator with the own-objects right chooses among and finds only his own objects' entries.
#include <algorithm>
#include <string>

#include "core/TOperator.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr int kLogPageSize = 20;

// The links to every page of the matches, the shown page's marked ("&raquo;n&laquo;"); the
// search text URL-encoded, so that a link repeats the same search.
TString LogPageLinks(int matches, int page, const TString& tail) {
  const int first =
      matches == 0 ? 0 : std::clamp(matches - 1 - kLogPageSize * page, 0, matches - 1);
  const int low = std::clamp(first - kLogPageSize, 0, first);
  std::string links;
  for (int q = 0; q <= matches / kLogPageSize; ++q) {
    const int qFirst = matches - 1 - kLogPageSize * q;
    const int qLow = std::max(qFirst - kLogPageSize, 0);
    const bool shown = qFirst <= first && qLow >= low;
    links += TString::Formatted("<a href=\"settings.logsearch.xsi?soffset=%d%s\">", q, tail.CStr())
                 .Str();
    links += shown ? TString::Formatted("&raquo;%d&laquo;", q + 1).Str() : std::to_string(q + 1);
    links += "</a>&nbsp;&nbsp;";
  }
  return TString(links);
}

}  // namespace

void TSettingsPages::LogSearch(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request) {
  TString text;
  request.GetParamText("txtSearch", text);
  text.Trim();
  const int period = request.GetParamInt("lstPeriod");
  const int objectId = request.GetParamInt("lstObject");
  const int agentId = request.GetParamInt("lstAgent");
  const int page = std::max(request.GetParamInt("soffset"), 0);
  const bool ownOnly = (server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0;
  TString login;
  server.GetSessionUser(request, login);

  TTemplateParams variables;
  variables.AddValue(TString::Formatted("period_%d_sel", period).View(), "selected");
  variables.AddValue("searchstring", text.View());

  // The objects to choose from: with the own-objects right only his.
  TNameValueList objects;
  TString error;
  const bool objectsRead = ownOnly ? !GetObjectList(objects, login, true, 0, 0, error)
                                   : GetObjectDescriptionList(objects, error);
  if (objectsRead) {
    FillSelectListById(variables, objects, "l1", "objectname", "objectid", "objectname", "objectid",
                       TString::Formatted("%d", objectId).View());
  }
  TNameValueList agents;
  if (GetAgentList(agents, 0, 1, login, ownOnly, false, error)) {
    TTemplateVariable* loop = variables.AddLoop("l2");
    for (int i = 0; i < agents.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& agent = agents.GetRecords().GetAt(i);
      TTemplateLoopRow* row = loop->AddRow();
      row->AddValue("agentid", agent.GetText("id").View());
      row->AddValue("agentname", TString::Formatted("%s - %s", agent.GetText("parentname").CStr(),
                                                    agent.GetText("name").CStr())
                                     .View());
      if (agent.GetInt("id") == agentId) row->AddValue("agentid_sel", "selected");
    }
  }
  if (text.IsEmpty() && period == 0 && objectId == 0 && agentId == 0) {
    server.RenderPage(connection, request, variables, "settings_logsearch.xsi", nullptr, nullptr);
    return;
  }

  // No time limit unless a period of the relative kinds is chosen: the custom dates and the
  // day count of kinds 1 and 8 are not on this page.
  TTime from(1);
  TTime to = GetCurrentTime();
  if (period >= 2 && period <= 7) {
    GetPeriodRange(period, GetCurrentTime(), &from, &to, nullptr, "", "");
  }
  TLogQuery query;
  query.text = text;
  query.from = from.FormatIsoDateTime();
  query.to = to.FormatIsoDateTime();
  query.objectId = objectId;
  query.agentId = agentId;
  query.ownObjectsOnly = ownOnly;
  query.login = login;
  TXmlSystemLog::TEntryList matches;
  if (SearchLog(query, matches, error)) {
    const int count = matches.GetCount();
    TTemplateVariable* loop = variables.AddLoop("l3");
    const int top = count - 1 - kLogPageSize * page;
    for (int position = top; position > top - kLogPageSize && position >= 0; --position) {
      if (position >= count) continue;
      const TLogEntry& entry = *matches.GetAt(position);
      TTemplateLoopRow* row = loop->AddRow();
      row->AddValue("messagedate", TString::Formatted("%s-%s-%s %s:%s:%s", entry.m_year.CStr(),
                                                      entry.m_month.CStr(), entry.m_day.CStr(),
                                                      entry.m_hour.CStr(), entry.m_minute.CStr(),
                                                      entry.m_second.CStr())
                                       .View());
      row->AddValue("object_name", entry.m_objectName.View());
      row->AddValue("agent_name", entry.m_agentName.View());
      // Read back from a file as plain text: escaped like the names.
      row->AddValue("logmessage", entry.m_message.View());
    }
    const TString tail =
        TString::Formatted("&amp;txtSearch=%s&amp;lstPeriod=%d&amp;lstObject=%d&amp;lstAgent=%d",
                           UrlEncodeValue(text.View()).CStr(), period, objectId, agentId);
    variables.Add(
        TTemplateVariable::FromMarkup("moreSearch", LogPageLinks(count, page, tail).View()));
    // The template's condition (TMPL_IF tests numbers, not texts).
    variables.AddValue("searched", 1);
  }
  server.RenderPage(connection, request, variables, "settings_logsearch.xsi", nullptr, nullptr);
}

}  // namespace ov
