// The report pages: the list of reports and templates, a report's information page, the
// report form with its check and store, the copy, the delete confirmation and the delete.
// Every read or change goes through the module's operations; no lock is held here.
#include <cstdint>

#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "model/TReportItem.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/reports/ReportFields.h"
#include "web/pages/reports/TReportPages.h"

namespace ov {

using namespace reportfields;

void TReportPages::ShowReportList(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  const bool write = (server.GetSessionAccess(request) & kWriteRights) != 0;
  TNameValueList templates;
  TString error;
  if (!GetTemplateList(templates, request.GetParamInt("sort0"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TNameValueList reports;
  if (!GetReportList(reports, request.GetParamInt("sort"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateParams variables;
  if (write) variables.AddValue("ACCESS_REPORTS_W", "1");
  TTemplateVariable* templateRows = variables.AddLoop("l1");
  for (int i = 0; i < templates.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = templates.GetRecords().GetAt(i);
    TTemplateLoopRow* row = templateRows->AddRow();
    row->AddValue("templatename", record.GetText("template_name").View());
    row->AddValue("templateid", record.GetText("template_id").View());
    row->AddValue("templatedescription", record.GetText("template_description").View());
    if (record.GetInt("template_default") != 0) {
      row->AddValue("template_default", "Yes");
      row->AddValue("isdefault", 1);
    }
    if (write) row->AddValue("ACCESS_REPORTS_W", "1");
  }
  TTemplateVariable* reportRows = variables.AddLoop("l2");
  for (int i = 0; i < reports.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = reports.GetRecords().GetAt(i);
    TTemplateLoopRow* row = reportRows->AddRow();
    row->AddValue("reportname", record.GetText("report_name").View());
    row->AddValue("reportid", record.GetText("report_id").View());
    row->AddValue("reportdescription", record.GetText("report_description").View());
    row->AddValue("templateid", record.GetText("report_template_id").View());
    row->AddValue("reporttemplate", record.GetText("report_template_name").View());
    if (record.FindNth("report_template_name", 0) != nullptr) row->AddValue("hastemplate", 1);
    if (write) row->AddValue("ACCESS_REPORTS_W", "1");
  }
  if (reports.GetRecords().GetCount() == 0) variables.AddValue("noreports", 1);
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(kReportList, "Report list");
  }
  Render(server, connection, request, variables, "report_list.xsi");
}

void TReportPages::ShowReportInfo(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  const bool write = (server.GetSessionAccess(request) & kWriteRights) != 0;
  TNameValueList info;
  TString error;
  if (!GetReportInfo(reportId, info, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateParams variables;
  if (write) variables.AddValue("ACCESS_REPORTS_W", "1");
  variables.AddValue("reportname", info.GetText("report_name").View());
  variables.AddValue("reportdescription", info.GetText("report_description").View());
  variables.AddValue("reporttemplate", info.GetText("report_template_name").View());
  variables.AddValue("templateid", info.GetText("report_template_id").View());
  variables.AddValue("reportid", static_cast<int>(reportId));
  TTemplateVariable* items = variables.AddLoop("l1");
  for (int i = 0; i < info.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& item = info.GetRecords().GetAt(i);
    TTemplateLoopRow* row = items->AddRow();
    if (write) row->AddValue("ACCESS_REPORTS_W", "1");
    row->AddValue("reportid", static_cast<int>(reportId));
    row->AddValue("itemType", item.GetText("item_type_s").View());
    row->AddValue("itemInfoLink", item.GetText("item_infolink").View());
    row->AddValue("itemPropLink", item.GetText("item_editlink").View());
    row->AddValue("itemid", item.GetText("item_id").View());
    row->AddValue("itemDescription", item.GetText("item_description").View());
    // The item's own pages, by its type; an availability item has none here.
    switch (item.GetInt("item_type")) {
      case TReportItem::kGraph:
        row->AddValue("isgraph", 1);
        break;
      case TReportItem::kComment:
        row->AddValue("iscomment", 1);
        break;
      case TReportItem::kImage:
        row->AddValue("isimage", 1);
        break;
      default:
        break;
    }
    if (i > 0) row->AddValue("canmoveup", 1);
    if (i + 1 < info.GetRecords().GetCount()) row->AddValue("canmovedown", 1);
  }
  if (info.GetRecords().GetCount() == 0) variables.AddValue("noitems", 1);
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(TString::Formatted("report.report_info.xsi?reportid=%u", reportId),
                        TString::Formatted("Report %s", info.GetText("report_name").CStr()));
  }
  Render(server, connection, request, variables, "report_info.xsi");
}

void TReportPages::ShowReportForm(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request, const TString& message) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  const uint32_t reportId = ParamId(request, "reportid");
  TTemplateParams variables;
  TNameValueList stored;
  TString error;
  if (reportId != 0) {
    if (!GetReport(reportId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), kHomePage);
      return;
    }
    variables.AddValue("reportid", static_cast<int>(reportId));
  } else {
    variables.AddValue("newreport", 1);
  }
  TString name = stored.GetText("report_name");
  TString description = stored.GetText("report_description");
  request.GetParamText("txtReportName", name);
  request.GetParamText("txtReportDescription", description);
  variables.AddValue("reportname", name.View());
  variables.AddValue("reportdescription", description.View());

  // The posted choice, else the report's own template, else the default one.
  int selected = request.GetParamInt("lstTemplate");
  if (selected == 0) selected = stored.GetInt("report_templateid");
  TNameValueList templates;
  if (!GetTemplateList(templates, 0, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateVariable* rows = variables.AddLoop("l1");
  for (int i = 0; i < templates.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = templates.GetRecords().GetAt(i);
    TTemplateLoopRow* row = rows->AddRow();
    row->AddValue("templatename", record.GetText("template_name").View());
    row->AddValue("templateid", record.GetText("template_id").View());
    const bool chosen = selected != 0 ? record.GetInt("template_id") == selected
                                      : record.GetInt("template_default") != 0;
    if (chosen) row->AddValue("option_selected", "selected");
  }
  // Where the store and the Cancel lead: the page the form came from, else the list.
  variables.AddValue("lasturl", GetLocalLastUrl(request, kReportList).View());
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("report_error", message.View());
  }
  Render(server, connection, request, variables, "report_prop.xsi");
}

bool TReportPages::ValidateReportForm(THttpServer&, THttpConnection&, THttpRequest& request,
                                      TString& message) {
  TString name;
  if (!request.GetParamText("txtReportName", name)) {
    message = "Report name missing";
    return false;
  }
  name.Trim();
  if (name.IsEmpty()) {
    message = "Report name can't be empty";
    return false;
  }
  return true;
}

bool TReportPages::StoreReportPage(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return false;
  const TString target = GetLocalLastUrl(request, kHomePage);
  TString error;
  if (!StoreReport(request.m_params, error)) {
    ShowMessagePage(server, connection, request, error.View(), target.View());
    return false;
  }
  SendRedirect(server, connection, target.View());
  return true;
}

void TReportPages::CopyReportPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  TString error;
  if (!DuplicateReport(reportId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kReportList);
    return;
  }
  SendRedirect(server, connection, kReportList);
}

void TReportPages::ConfirmReportDelete(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  TTemplateParams variables;
  AddReturnLinks(request, variables,
                 TString::Formatted("report.delete_report.xsi?reportid=%u&lasturl=%s", reportId,
                                    kReportList));
  TNameValueList stored;
  TString error;
  if (!GetReport(reportId, stored, error)) {
    ShowMessagePage(server, connection, request, error.View(), kReportList);
    return;
  }
  variables.AddValue("reportname", stored.GetText("report_name").View());
  variables.AddValue("reportid", static_cast<int>(reportId));
  Render(server, connection, request, variables, "report_confirmdelete.xsi");
}

void TReportPages::DeleteReportPage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  TString error;
  if (!DeleteReport(reportId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kReportList);
    return;
  }
  RedirectToLastUrl(server, connection, request, kReportList);
}

}  // namespace ov
