// The report run pages: an operator has a report made at once (viewinit), watches its progress
// (status), sees the finished report (view) or stops it (cancelreport); and the data
// extraction pages, whose run is the operator's same one in export mode. A run is named after
// its operator, so one operator never has two and never sees another's.
#include <cstdint>
#include <string_view>

#include "core/TTavrixLogODBC.h"
#include "foundation/Escaping.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "platform/OdbcConnection.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/TWebFile.h"
#include "web/TWebFileStore.h"
#include "web/WebPageHelpers.h"
#include "web/pages/reports/TReportPages.h"

namespace ov {

namespace {

constexpr const char* kReportStatus = "report.status.xsi";
constexpr const char* kReportView = "report.view.xsi";
constexpr const char* kExtractStatus = "report.extract_status.xsi";
constexpr const char* kReportNotFound = "Report not found";

// The session's operator; empty without one (the router admits no page without a session).
TString OperatorOf(THttpServer& server, const THttpRequest& request) {
  TString name;
  server.GetSessionUser(request, name);
  return name;
}

// The percent bar (markup built on purpose) and the figure beside it.
void AddProgress(TTemplateParams& variables, uint32_t progress) {
  TString bar;
  MakePercentBar(static_cast<int>(progress), bar);
  variables.Add(TTemplateVariable::FromMarkup("progress_status_html", bar.View()));
  variables.AddValue("progress", static_cast<int>(progress));
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// What lies between the stored page's <body ...> and </body>: the frame has its own document
// around it. The whole text when it has no body.
std::string_view BodyOf(std::string_view page) {
  const size_t open = page.find("<body");
  if (open == std::string_view::npos) return page;
  const size_t start = page.find('>', open);
  if (start == std::string_view::npos) return page;
  const size_t end = page.rfind("</body>");
  if (end == std::string_view::npos || end < start) return page.substr(start + 1);
  return page.substr(start + 1, end - start - 1);
}

}  // namespace

TString TReportPages::TrimmedParam(const THttpRequest& request, const char* name) {
  TString text;
  request.GetParamText(name, text);
  text.Trim();
  return text;
}

void TReportPages::StartReportView(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  TReportRunSettings settings;
  settings.requester = OperatorOf(server, request);
  TString error;
  if (!RunReport(reportId, settings, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  SendRedirect(server, connection, kReportStatus);
}

void TReportPages::ShowReportStatus(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  uint32_t progress = 0;
  bool exportData = false;
  // Ended (or never started): the result is what is left to show.
  if (!GetReportRunStatus(OperatorOf(server, request), progress, exportData)) {
    SendRedirect(server, connection, kReportView);
    return;
  }
  TTemplateParams variables;
  AddProgress(variables, progress);
  if (exportData) variables.AddValue("isexport", 1);
  Render(server, connection, request, variables, "report_status.xsi");
}

void TReportPages::ShowReportView(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  TString markup;
  TString error;
  if (!GetImmediateReportData(server, OperatorOf(server, request), markup, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateParams variables;
  // The report thread built the page, with every value escaped as it entered.
  variables.Add(TTemplateVariable::FromMarkup("report_interndata", markup.View()));
  Render(server, connection, request, variables, "report_view.xsi");
}

void TReportPages::CancelReportPage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  // Nothing to cancel is no error: the operator lands where he came from either way.
  (void)CancelReportRun(OperatorOf(server, request));
  RedirectToLastUrl(server, connection, request, kReportList);
}

bool TReportPages::GetImmediateReportData(THttpServer& server, const TString& operatorName,
                                          TString& markup, TString& error) {
  error = kReportNotFound;
  TWebFileStore* store = server.GetWebFileStore();
  if (store == nullptr || operatorName.IsEmpty()) return false;
  // The store decodes each segment of a path once; the login goes in encoded.
  const TString path =
      TString::Formatted("/usr/%s/reports/immediate/report_graph_data.ihtm",
                         UrlEncodeValue(operatorName.View()).CStr());
  const TRefPtr<TWebFile> file = store->Resolve(path.View(), "", nullptr, nullptr,
                                                operatorName.View());
  if (!file) return false;
  const std::shared_ptr<const std::string> content = file->GetContent();
  if (!content) return false;
  file->Touch();
  markup = TString(std::string(BodyOf(*content)));
  error = TString();
  return true;
}

// ---- Data extraction ----

TString TReportPages::CheckExtractionFields(const TReportRunSettings& settings) {
  const TString* texts[] = {&settings.exportFileName, &settings.odbcDataSource,
                            &settings.odbcDatabase, &settings.odbcUser, &settings.odbcPassword};
  for (const TString* text : texts) {
    if (HasControlCharacter(text->View())) return "Control characters are not allowed";
  }
  if (HasControlCharacter(std::string_view(&settings.separator, 1))) {
    return "Control characters are not allowed";
  }
  const std::string_view file = settings.exportFileName.View();
  if (file.find('/') != std::string_view::npos || file.find('\\') != std::string_view::npos ||
      file.find("..") != std::string_view::npos) {
    return "Invalid outfile specified. No subdirectories are allowed";
  }
  // A data source such as "Default;DRIVER=x" would add attributes to the connect string.
  if (!settings.odbcDataSource.IsEmpty() &&
      !platform::IsSafeOdbcLogon(settings.odbcDataSource.View(), settings.odbcUser.View(),
                                 settings.odbcPassword.View())) {
    return "Invalid ODBC data source specified";
  }
  // The database goes into a statement; the export would skip one it cannot use silently.
  if (!settings.odbcDatabase.IsEmpty() && !TTavrixLogODBC::IsIdentifier(settings.odbcDatabase)) {
    return "Invalid database specified";
  }
  return TString();
}

void TReportPages::ShowExtractForm(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request, const TString& message) {
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  TTemplateParams variables;
  variables.AddValue("lasturl", GetLocalLastUrl(request, kReportList).View());
  TNameValueList reports;
  TString error;
  if (GetReportList(reports, 0, error)) {
    FillSelectListById(variables, reports, "lReports", "report_name", "report_id",
                       "report_name", "reportid", TrimmedParam(request, "lstReport").View());
  }
  TString separator;
  request.GetParamText("txtSeparator", separator);
  variables.AddValue("format_separator", separator.View());
  // A refused form keeps what was typed, but never the password.
  variables.AddValue("export_file", TrimmedParam(request, "txtExpFile").View());
  variables.AddValue("odbc_source", TrimmedParam(request, "txtODBCSource").View());
  variables.AddValue("odbc_db", TrimmedParam(request, "txtODBCDB").View());
  variables.AddValue("odbc_user", TrimmedParam(request, "txtODBCUser").View());
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("settings_error", message.View());
  }
  Render(server, connection, request, variables, "settings_extract.xsi");
}

void TReportPages::StartExtraction(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  // Without these the form was not this one: left unanswered (400).
  if (request.FindParam("lstReport", 0) == nullptr ||
      request.FindParam("txtSeparator", 0) == nullptr) {
    return;
  }
  const int reportId = request.GetParamInt("lstReport");
  TReportRunSettings settings;
  settings.exportData = true;
  const TString separator = TrimmedParam(request, "txtSeparator");
  settings.separator = separator.IsEmpty() ? ';' : separator.View()[0];
  settings.exportFileName = TrimmedParam(request, "txtExpFile");
  settings.odbcDataSource = TrimmedParam(request, "txtODBCSource");
  settings.odbcDatabase = TrimmedParam(request, "txtODBCDB");
  settings.odbcUser = TrimmedParam(request, "txtODBCUser");
  // Passed to the run only: never logged, shown or carried back into the form.
  settings.odbcPassword = TrimmedParam(request, "txtODBCPass");
  const TString refusal = CheckExtractionFields(settings);
  if (!refusal.IsEmpty()) {
    ShowExtractForm(server, connection, request, refusal);
    return;
  }
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  settings.requester = OperatorOf(server, request);
  TString error;
  if (!RunReport(reportId > 0 ? static_cast<uint32_t>(reportId) : 0, settings, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  SendRedirect(server, connection, kExtractStatus);
}

void TReportPages::ShowExtractStatus(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  uint32_t progress = 0;
  bool exportData = false;
  // Finished or cancelled: back to the reports.
  if (!GetReportRunStatus(OperatorOf(server, request), progress, exportData)) {
    SendRedirect(server, connection, kReportList);
    return;
  }
  TTemplateParams variables;
  AddProgress(variables, progress);
  Render(server, connection, request, variables, "extract_status.xsi");
}

}  // namespace ov
