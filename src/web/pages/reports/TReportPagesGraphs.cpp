// The graph pages of a report: a graph's information page with its inputs in the report's
// line colours, the graph form with its checks and store, the confirmation before an item is
// removed, and the input form, store, removal and move. Every read or change goes through
// the module's operations; no lock is held here. Every value enters the templates through
// AddValue (escaped once); ids go back into links as the integers read.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/AsciiCase.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/FormFields.h"
#include "web/HttpStatus.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/reports/ReportFields.h"
#include "web/pages/reports/TReportPages.h"

namespace ov {

using namespace reportfields;

namespace {

constexpr int kMinWidth = 250;
constexpr int kMaxWidth = 1024;
constexpr int kMinHeight = 100;
constexpr int kMaxHeight = 512;
constexpr int kMaxOffsetDays = 31;
constexpr int kUserDefinedPeriod = 1;
constexpr int kOffsetPeriod = 8;

// The starting values of a new graph: 747 x 120, the current day, "%P" over the chart,
// agent status, legend, maximum, filled and the summary of all inputs (0x59).
constexpr const char* kNewWidth = "747";
constexpr const char* kNewHeight = "120";
constexpr int kNewPeriod = 5;
constexpr int kNewDataType = 2;
constexpr uint32_t kNewFlags = 0x59;

// The message pages' next address: the form's last URL, else the home page.
std::string_view NextOr(const TString& lastUrl) {
  return lastUrl.IsEmpty() ? std::string_view(kHomePage) : lastUrl.View();
}

// "Up" in any case with blanks around it moves up; any other text down.
bool IsUp(const TString& direction) {
  TString text = direction;
  text.Trim();
  return EqualsIgnoreCase(text.View(), "up");
}

// A number field of the form: absent, empty after trimming, not digits, above, below.
bool CheckNumber(const THttpRequest& request, const char* field, bool width, int min, int max,
                 TString& message) {
  const char* what = width ? "Width" : "Height";
  TString text;
  if (!request.GetParamText(field, text)) {
    message = TString::Formatted("%s missing", what);
    return false;
  }
  text.Trim();
  if (text.IsEmpty()) {
    message = TString::Formatted("%s is required", what);
    return false;
  }
  if (!IsAllDigits(text.CStr())) {
    message = width ? "Invalid width entered" : "Invalid height entered";
    return false;
  }
  // Digits only: a value beyond an int is above any limit.
  const int value = text.GetLength() > 9 ? max + 1 : std::atoi(text.CStr());
  if (value > max) {
    message = TString::Formatted(width ? "Max graph width is %d" : "Max graph height is %d", max);
    return false;
  }
  if (value < min) {
    message = TString::Formatted(width ? "Min graph width is %d" : "Min graph height is %d", min);
    return false;
  }
  return true;
}

// A bound of the data filter or the fixed scale: empty, or digits. `absent` is set for a
// request without the field.
bool CheckBound(const THttpRequest& request, const char* field, bool& absent) {
  TString text;
  absent = !request.GetParamText(field, text);
  if (absent) return false;
  text.Trim();
  return text.IsEmpty() || IsAllDigits(text.CStr());
}

// A date of the user-defined period: absent, empty, not a calendar date "YYYY-MM-DD".
bool CheckDate(const THttpRequest& request, const char* field, const char* which, TString& date,
               TString& message) {
  if (!request.GetParamText(field, date)) {
    message = "User period is missing";
    return false;
  }
  date.Trim();
  if (date.IsEmpty()) {
    message = TString::Formatted("%s period is missing", which);
    return false;
  }
  if (!IsValidDateText(date.View())) {
    message = TString::Formatted("%s period is invalid, format YYYY-MM-DD", which);
    return false;
  }
  return true;
}

// A move page's first steps: the ids and "dir" (else 400), then the write right. `up` for
// "Up" in any case with blanks around it; any other text moves down. False when answered.
bool OpenMovePage(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                  uint32_t rights, std::initializer_list<std::pair<const char*, uint32_t*>> ids,
                  bool& up) {
  for (const auto& [name, id] : ids) {
    if (!GetRequiredId(server, connection, request, name, *id)) return false;
  }
  TString direction;
  if (!request.GetParamText("dir", direction)) {
    server.SendStatus(connection, http::kBadRequest);
    return false;
  }
  up = IsUp(direction);
  return CheckPageAccess(server, connection, request, rights);
}

}  // namespace

void TReportPages::ShowGraphInfo(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  uint32_t reportId = 0;
  uint32_t graphId = 0;
  if (!OpenPage(server, connection, request, kReadRights,
                {{"reportid", &reportId}, {"graphid", &graphId}})) {
    return;
  }
  const bool write = server.HasAccess(request, kWriteRights);
  const TString lastUrl = GetLocalLastUrl(request, "");
  TNameValueList report;
  TString error;
  if (!GetReport(reportId, report, error)) {
    ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
    return;
  }
  TNameValueList graph;
  if (!GetGraph(reportId, graphId, graph, error)) {
    ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
    return;
  }
  TTemplateParams variables;
  if (write) variables.AddValue("ACCESS_REPORTS_W", "1");
  variables.AddValue("reportid", static_cast<int>(reportId));
  variables.AddValue("graphid", static_cast<int>(graphId));
  variables.AddValue("reportname", report.GetText("report_name").View());
  variables.AddValue("graphdatatype", graph.GetText("graph_datatype_s").View());
  variables.AddValue("graphheader", graph.GetText("graph_header").View());
  variables.AddValue("graphfooter", graph.GetText("graph_footer").View());
  variables.AddValue("graphperiod", graph.GetText("graph_period_s").View());
  variables.AddValue("graphsize", TString::Formatted("%sx%s", graph.GetText("graph_width").CStr(),
                                                     graph.GetText("graph_height").CStr())
                                      .View());
  const int inputs = graph.GetRecords().GetCount();
  variables.AddValue("inputcount", inputs);
  if (inputs < kMaxGraphInputs) variables.AddValue("canaddinput", 1);
  if (inputs == 0) variables.AddValue("noinputs", 1);
  TTemplateVariable* rows = variables.AddLoop("l1");
  for (int i = 0; i < inputs; ++i) {
    const TPropertyRecord& input = graph.GetRecords().GetAt(i);
    TTemplateLoopRow* row = rows->AddRow();
    // A loop row sees only its own variables.
    if (write) row->AddValue("ACCESS_REPORTS_W", "1");
    row->AddValue("inputtype", input.GetText("input_type_s").View());
    row->AddValue("inputobject", input.GetText("object_name").View());
    row->AddValue("inputagent", input.GetText("agent_name").View());
    row->AddValue("recordtype", input.GetText("record_type").View());
    row->AddValue("inputid", input.GetInt("input_id"));
    row->AddValue("graphid", static_cast<int>(graphId));
    row->AddValue("reportid", static_cast<int>(reportId));
    // Line colour n of the report's template; a fifth input has none and is drawn black.
    const int n = i + 1;
    const int red = report.GetInt(TString::Formatted("report_color_line%d_r", n).CStr());
    const int green = report.GetInt(TString::Formatted("report_color_line%d_g", n).CStr());
    const int blue = report.GetInt(TString::Formatted("report_color_line%d_b", n).CStr());
    row->AddValue(
        "inputcolor",
        TString::Formatted("#%02x%02x%02x", red & 0xFF, green & 0xFF, blue & 0xFF).View());
    if (i > 0) row->AddValue("canmoveup", 1);
    if (i + 1 < inputs) row->AddValue("canmovedown", 1);
  }
  Render(server, connection, request, variables, "report_graphinfo.xsi");
}

void TReportPages::ShowGraphForm(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const TString& message) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  const uint32_t graphId = ParamId(request, "graphid");
  const TString lastUrl = GetLocalLastUrl(request, ReportPage(reportId).View());
  TTemplateParams variables;
  variables.AddValue("reportid", static_cast<int>(reportId));
  TNameValueList stored;
  TString error;
  if (graphId != 0) {
    if (!GetGraph(reportId, graphId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
      return;
    }
    variables.AddValue("graphid", static_cast<int>(graphId));
  } else {
    variables.AddValue("newgraph", 1);
    stored.AddPair("graph_width", kNewWidth);
    stored.AddPair("graph_height", kNewHeight);
    stored.AddPair("graph_period", kNewPeriod);
    stored.AddPair("graph_header", "%P");
    stored.AddPair("graph_type", 1);
    stored.AddPair("graph_datatype", kNewDataType);
    stored.AddPair("graph_flags", static_cast<int>(kNewFlags));
  }
  const uint32_t flags = static_cast<uint32_t>(stored.GetInt("graph_flags"));

  TNameValueList types;
  if (!GetDataTypeList(types, error, true, false)) {
    ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
    return;
  }
  const int selected = request.GetParamInt("lstDataType", stored.GetInt("graph_datatype"));
  TTemplateVariable* rows = variables.AddLoop("l1");
  for (int i = 0; i < types.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& type = types.GetRecords().GetAt(i);
    TTemplateLoopRow* row = rows->AddRow();
    row->AddValue("datatype_id", type.GetText("input_id").View());
    row->AddValue("datatype_name", type.GetText("input_name").View());
    if (type.GetInt("input_id") == selected) row->AddValue("DATATYPE_SELECTED", "selected");
  }

  // A refused form keeps what the operator typed.
  static const struct {
    const char* variable;
    const char* field;
    const char* pair;
  } kTexts[] = {
      {"graphfooter", "txtGraphFooter", "graph_footer"},
      {"graphheader", "txtGraphHeader", "graph_header"},
      {"user_period_1", "txtUserPeriod1", "graph_userperiod1"},
      {"user_period_2", "txtUserPeriod2", "graph_userperiod2"},
      {"GRAPHSIZE_X", "txtGraphWidth", "graph_width"},
      {"GRAPHSIZE_Y", "txtGraphHeight", "graph_height"},
      {"filter_min", "txtFilterMin", "graph_filtermin"},
      {"filter_max", "txtFilterMax", "graph_filtermax"},
      {"scale_min", "txtScaleMin", "graph_scalemin"},
      {"scale_max", "txtScaleMax", "graph_scalemax"},
  };
  for (const auto& text : kTexts) {
    TString value = stored.GetText(text.pair);
    request.GetParamText(text.field, value);
    variables.AddValue(text.variable, value.View());
  }
  const int period = request.GetParamInt("lstPeriod", stored.GetInt("graph_period"));
  variables.AddValue(TString::Formatted("PERIOD_%d_SELECTED", period).View(), "selected");

  // A box shows checked when posted or set in the stored graph.
  static const struct {
    const char* variable;
    const char* field;
    uint32_t bit;
  } kBoxes[] = {
      {"legend_checked", "chkLegend", 0x01},     {"fillgraph_checked", "chkFillGraph", 0x10},
      {"summary_input", "chkSumInput", 0x20},    {"sumall_checked", "chkSumAll", 0x40},
      {"graph_threshold", "chkThreshold", 0x80},
  };
  for (const auto& box : kBoxes) {
    const bool on = request.FindParam(box.field, 0) != nullptr || (flags & box.bit) != 0;
    variables.AddValue(box.variable, on ? "checked" : "");
  }
  // The stored option first; without one the posted one; maximum when neither says.
  int option = (flags & 0x08) != 0 ? 3 : (flags & 0x04) != 0 ? 2 : (flags & 0x02) != 0 ? 1 : 0;
  if (option == 0) option = request.GetParamInt("btnDataOption", 3);
  variables.AddValue(option == 1   ? "gopt_average_checked"
                     : option == 2 ? "gopt_min_checked"
                                   : "gopt_max_checked",
                     "checked");
  variables.AddValue("lasturl", lastUrl.View());
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("report_error", message.View());
  }
  Render(server, connection, request, variables, "report_graphprop.xsi");
}

bool TReportPages::ValidateGraphForm(THttpServer&, THttpConnection&, THttpRequest& request,
                                     TString& message) {
  TString text;
  if (!request.GetParamText("lstPeriod", text)) {
    message = "Period missing";
    return false;
  }
  const int period = request.GetParamInt("lstPeriod");
  if (period <= 0) {
    message = "Period needs to be selected";
    return false;
  }
  if (!CheckNumber(request, "txtGraphWidth", true, kMinWidth, kMaxWidth, message)) return false;
  if (!CheckNumber(request, "txtGraphHeight", false, kMinHeight, kMaxHeight, message)) {
    return false;
  }
  static const struct {
    const char* field;
    const char* text;
  } kBounds[] = {
      {"txtFilterMin", "Invalid data filter entered"},
      {"txtFilterMax", "Invalid data filter entered"},
      {"txtScaleMin", "Invalid fixed scale entered"},
      {"txtScaleMax", "Invalid fixed scale entered"},
  };
  for (const auto& bound : kBounds) {
    bool absent = false;
    if (!CheckBound(request, bound.field, absent)) {
      // A request without the field gets the form back without a text.
      message = absent ? "" : bound.text;
      return false;
    }
  }
  if (request.FindParam("btnDataOption", 0) != nullptr) {
    const int option = request.GetParamInt("btnDataOption");
    if (option < 1 || option > 3) {
      message = "Either average, min or max for data option must be selected";
      return false;
    }
  }
  if (period == kUserDefinedPeriod) {
    TString from;
    TString to;
    if (!CheckDate(request, "txtUserPeriod1", "From", from, message)) return false;
    if (!CheckDate(request, "txtUserPeriod2", "To", to, message)) return false;
    if (!IsDateTimeBefore(from.View(), std::nullopt, to.View(), std::nullopt)) {
      message = "From period must be less than To period";
      return false;
    }
  } else if (period == kOffsetPeriod) {
    TString offset;
    if (!request.GetParamText("txtUserPeriod1", offset)) {
      message = "User offset is missing";
      return false;
    }
    offset.Trim();
    if (offset.IsEmpty()) {
      message = "Enter offset in whole number of days";
      return false;
    }
    if (!IsAllDigits(offset.CStr())) {
      message = "User offset is invalid, enter offset in whole number of days";
      return false;
    }
    const int days = offset.GetLength() > 9 ? kMaxOffsetDays + 1 : std::atoi(offset.CStr());
    if (days < 1) {
      message = "Minimum user offset is 1 day";
      return false;
    }
    if (days > kMaxOffsetDays) {
      message = TString::Formatted("Maximum user offset is %d days", kMaxOffsetDays);
      return false;
    }
  }
  return true;
}

bool TReportPages::StoreGraphPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return false;
  TString error;
  const bool stored = StoreGraph(request.m_params, error);
  return AnswerStore(server, connection, request, stored, error,
                     GetLocalLastUrl(request, kHomePage));
}

void TReportPages::ConfirmItemDelete(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  uint32_t reportId = 0;
  uint32_t itemId = 0;
  if (!OpenPage(server, connection, request, kWriteRights,
                {{"reportid", &reportId}, {"itemid", &itemId}})) {
    return;
  }
  const TString reportPage = ReportPage(reportId);
  TString next;
  if (!request.GetParamText("nexturl", next) || !IsLocalUrl(next.View())) {
    next = TString::Formatted("report.item_delete.xsi?reportid=%u&itemid=%u", reportId, itemId);
  }
  TTemplateParams variables;
  variables.AddValue("nexturl", next.View());
  variables.AddValue("lasturl", GetLocalLastUrl(request, reportPage.View()).View());
  variables.AddValue("reportid", static_cast<int>(reportId));
  Render(server, connection, request, variables, "report_graphconfirmdelete.xsi");
}

void TReportPages::ShowInputForm(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const TString& message) {
  uint32_t reportId = 0;
  uint32_t graphId = 0;
  if (!OpenPage(server, connection, request, kWriteRights,
                {{"reportid", &reportId}, {"graphid", &graphId}})) {
    return;
  }
  const bool ownObjectsOnly = server.HasAccess(request, TOperator::kRightOwnObjects);
  TString login;
  server.GetSessionUser(request, login);
  const uint32_t inputId = ParamId(request, "inputid");
  const TString lastUrl = GetLocalLastUrl(request, GraphPage(reportId, graphId).View());
  TTemplateParams variables;
  variables.AddValue("reportid", static_cast<int>(reportId));
  variables.AddValue("graphid", static_cast<int>(graphId));
  TString error;
  if (inputId == 0) {
    const int count = GetGraphInputCount(reportId, graphId, error);
    if (count < 0) {
      ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
      return;
    }
    if (count >= kMaxGraphInputs) {
      ShowMessagePage(server, connection, request,
                      TString::Formatted(kMaxInputsText, kMaxGraphInputs).View(), NextOr(lastUrl));
      return;
    }
  }
  TNameValueList candidates;
  if (!GetInputCandidates(candidates, ownObjectsOnly, login, reportId, graphId, error)) {
    ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
    return;
  }
  if (inputId != 0) {
    TNameValueList input;
    if (!GetGraphInput(reportId, graphId, inputId, input, error)) {
      ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
      return;
    }
    variables.AddValue("inputid", static_cast<int>(inputId));
    variables.AddValue("inputobject", input.GetText("input_object_name").View());
    variables.AddValue("inputagent", input.GetText("input_agent_name").View());
  } else {
    if (!CanAddGraphInput(reportId, graphId, error)) {
      ShowMessagePage(server, connection, request, error.View(), NextOr(lastUrl));
      return;
    }
    variables.AddValue("newinput", 1);
  }
  TTemplateVariable* rows = variables.AddLoop("l1");
  for (int i = 0; i < candidates.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& object = candidates.GetRecords().GetAt(i);
    TTemplateLoopRow* heading = rows->AddRow();
    heading->AddValue("agentid", "0:0");
    heading->AddValue(
        "agentname", TString::Formatted("### %s ###", object.GetText("object_name").CStr()).View());
    heading->AddValue("isheading", 1);
    for (int c = 0; c < object.GetChildCount(); ++c) {
      const TRefPtr<TPropertyRecord> series = object.GetChild(c);
      TTemplateLoopRow* row = rows->AddRow();
      row->AddValue("agentid", TString::Formatted("%s:%s:%s", object.GetText("object_id").CStr(),
                                                  series->GetText("agent_id").CStr(),
                                                  series->GetText("record_type").CStr())
                                   .View());
      const TString parameter = series->GetText("param_name");
      row->AddValue("agentname",
                    parameter.IsEmpty()
                        ? series->GetText("agent_name").View()
                        : TString::Formatted("%s - %s", series->GetText("agent_name").CStr(),
                                             parameter.CStr())
                              .View());
    }
    TTemplateLoopRow* spacer = rows->AddRow();
    spacer->AddValue("agentid", "0:0:0");
    spacer->AddValue("agentname", "");
    spacer->AddValue("isspacer", 1);
  }
  if (candidates.GetRecords().GetCount() == 0) variables.AddValue("nocandidates", 1);
  variables.AddValue("lasturl", lastUrl.View());
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("report_error", message.View());
  }
  Render(server, connection, request, variables, "report_inputprop.xsi");
}

bool TReportPages::StoreInputPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return false;
  const bool ownObjectsOnly = server.HasAccess(request, TOperator::kRightOwnObjects);
  TString login;
  server.GetSessionUser(request, login);
  TString error;
  const bool stored = StoreGraphInput(request.m_params, ownObjectsOnly, login, error);
  return AnswerStore(server, connection, request, stored, error,
                     GetLocalLastUrl(request, kHomePage));
}

void TReportPages::DeleteInputPage(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  uint32_t reportId = 0;
  uint32_t graphId = 0;
  uint32_t inputId = 0;
  if (!OpenPage(server, connection, request, kWriteRights,
                {{"reportid", &reportId}, {"graphid", &graphId}, {"inputid", &inputId}})) {
    return;
  }
  // Without "lasturl" the operator goes back to the graph he removed the input from.
  const TString graphPage = GraphPage(reportId, graphId);
  TString error;
  if (!DeleteGraphInput(reportId, graphId, inputId, error)) {
    ShowMessagePage(server, connection, request, error.View(), graphPage.View());
    return;
  }
  RedirectToLastUrl(server, connection, request, graphPage.View());
}

void TReportPages::MoveInputPage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  uint32_t reportId = 0;
  uint32_t graphId = 0;
  uint32_t inputId = 0;
  bool up = false;
  if (!OpenMovePage(server, connection, request, kWriteRights,
                    {{"reportid", &reportId}, {"graphid", &graphId}, {"inputid", &inputId}}, up)) {
    return;
  }
  // The operator lands on the graph's page whatever the move gave.
  TString error;
  MoveGraphInput(reportId, graphId, inputId, up, error);
  SendRedirect(server, connection, GraphPage(reportId, graphId).View());
}

// ---- Items of every type ----

void TReportPages::MoveItemPage(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request) {
  uint32_t reportId = 0;
  uint32_t itemId = 0;
  bool up = false;
  if (!OpenMovePage(server, connection, request, kWriteRights,
                    {{"reportid", &reportId}, {"itemid", &itemId}}, up)) {
    return;
  }
  TString error;
  MoveReportItem(reportId, itemId, up, error);
  SendRedirect(server, connection, ReportPage(reportId).View());
}

void TReportPages::DeleteItemPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  uint32_t reportId = 0;
  uint32_t itemId = 0;
  if (!OpenPage(server, connection, request, kWriteRights,
                {{"reportid", &reportId}, {"itemid", &itemId}})) {
    return;
  }
  const TString reportPage = ReportPage(reportId);
  TString error;
  if (!DeleteReportItem(reportId, itemId, error)) {
    ShowMessagePage(server, connection, request, error.View(), reportPage.View());
    return;
  }
  RedirectToLastUrl(server, connection, request, reportPage.View());
}

}  // namespace ov
