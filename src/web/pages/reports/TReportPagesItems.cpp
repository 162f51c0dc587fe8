// The comment and image item pages of a report: their forms and stores. An image is one of
// the files listed in the report image folder, checked again when it is stored. No lock is
// held here; values enter the templates through AddValue (escaped once).
#include <cstdint>
#include <cstdlib>

#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/reports/ReportFields.h"
#include "web/pages/reports/TReportPages.h"

namespace ov {

using namespace reportfields;

namespace {

// The report image folder below the program's root.
TString ImageFolder(const THttpServer& server) {
  std::string root = server.GetWebRoot();
  if (!root.empty() && root.back() != '/') root += '/';
  return TString(root + TReportPages::kImageFolder);
}

void AddMessage(TTemplateParams& variables, const TString& message) {
  if (message.IsEmpty()) return;
  variables.AddValue("error", 1);
  variables.AddValue("report_error", message.View());
}

}  // namespace

void TReportPages::ShowCommentForm(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request, const TString& message) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  const uint32_t itemId = ParamId(request, "itemid");
  const TString lastUrl = GetLocalLastUrl(request, ReportPage(reportId).View());
  TTemplateParams variables;
  variables.AddValue("reportid", static_cast<int>(reportId));
  TString text;
  if (itemId == 0) {
    variables.AddValue("newcomment", 1);
    variables.AddValue("alignoption_0_sel", "selected");
    variables.AddValue("fontoption_0_sel", "selected");
  } else {
    TNameValueList stored;
    TString error;
    if (!GetCommentItem(reportId, itemId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), lastUrl.View());
      return;
    }
    text = stored.GetText("text");
    variables.AddValue("itemid", static_cast<int>(itemId));
    variables.AddValue(stored.GetText("alignsel").View(), "selected");
    variables.AddValue(stored.GetText("fontsizesel").View(), "selected");
  }
  request.GetParamText("txtComment", text);
  variables.AddValue("comment_text", text.View());
  variables.AddValue("lasturl", lastUrl.View());
  AddMessage(variables, message);
  Render(server, connection, request, variables, "report_comment_prop.xsi");
}

void TReportPages::ShowImageForm(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const TString& message) {
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  const uint32_t itemId = ParamId(request, "itemid");
  const TString lastUrl = GetLocalLastUrl(request, ReportPage(reportId).View());
  TTemplateParams variables;
  variables.AddValue("reportid", static_cast<int>(reportId));
  TString image;
  TString placement = "2";
  TString error;
  if (itemId == 0) {
    variables.AddValue("newimage", 1);
  } else {
    TNameValueList stored;
    if (!GetImageItem(reportId, itemId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), lastUrl.View());
      return;
    }
    image = stored.GetText("image");
    placement = stored.GetText("placement");
    variables.AddValue("itemid", static_cast<int>(itemId));
  }
  request.GetParamText("lstImage", image);
  request.GetParamText("lstPlacement", placement);
  TNameValueList files;
  ListImageFiles(ImageFolder(server), kImageExtensions, files, error);
  TTemplateVariable* rows = variables.AddLoop("lImage");
  for (int i = 0; i < files.GetRecords().GetCount(); ++i) {
    const TString name = files.GetRecords().GetAt(i).GetText("logo_file");
    TTemplateLoopRow* row = rows->AddRow();
    row->AddValue("image_name", name.View());
    if (name == image) row->AddValue("image_selected", "selected");
  }
  if (files.GetRecords().GetCount() == 0) variables.AddValue("noimages", 1);
  variables.AddValue(TString::Formatted("imageplacement_%d_sel", std::atoi(placement.CStr())).View(),
                     "selected");
  variables.AddValue("lasturl", lastUrl.View());
  AddMessage(variables, message);
  Render(server, connection, request, variables, "report_image_prop.xsi");
}

bool TReportPages::StoreCommentPage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return false;
  const TString target = GetLocalLastUrl(request, kHomePage);
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return false;
  TString error;
  if (!StoreCommentItem(reportId, ParamId(request, "itemid"), request.m_params, error)) {
    ShowMessagePage(server, connection, request, error.View(), target.View());
    return false;
  }
  SendRedirect(server, connection, target.View());
  return true;
}

bool TReportPages::StoreImagePage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return false;
  const TString target = GetLocalLastUrl(request, kHomePage);
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return false;
  TString error;
  // Report generation opens the named file: only a file the form could offer is stored.
  TString image;
  request.GetParamText("lstImage", image);
  image.Trim();
  if (!image.IsEmpty()) {
    TNameValueList files;
    ListImageFiles(ImageFolder(server), kImageExtensions, files, error);
    bool listed = false;
    for (int i = 0; i < files.GetRecords().GetCount() && !listed; ++i) {
      listed = files.GetRecords().GetAt(i).GetText("logo_file") == image;
    }
    if (!listed) {
      ShowMessagePage(server, connection, request, kImageNotFound, target.View());
      return false;
    }
  }
  if (!StoreImageItem(reportId, ParamId(request, "itemid"), request.m_params, error)) {
    ShowMessagePage(server, connection, request, error.View(), target.View());
    return false;
  }
  SendRedirect(server, connection, target.View());
  return true;
}

}  // namespace ov
