// The comment and image item pages of a report: their forms and stores. An image is one of
// the files listed in the report image folder, checked again when it is stored. No lock is
// held here; values enter the templates through AddValue (escaped once).
#include <cstdint>
#include <cstdlib>
#include <functional>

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

// What an item form starts from: its ids, where it leads back, the stored item's pairs.
struct TItemForm {
  uint32_t reportId = 0;
  uint32_t itemId = 0;
  TString lastUrl;
  TNameValueList stored;
};

using TItemReader = std::function<bool(uint32_t, uint32_t, TNameValueList&, TString&)>;

// The common first steps of the comment and image forms: the report id (else 400), the write
// right, the item read by `read` unless it is new (`newFlag` then set), the ids and the way
// back. False when the answer has been sent.
bool OpenItemForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                  uint32_t rights, const char* newFlag, const TItemReader& read,
                  TTemplateParams& variables, TItemForm& form) {
  if (!GetRequiredId(server, connection, request, "reportid", form.reportId)) return false;
  if (!CheckPageAccess(server, connection, request, rights)) return false;
  form.itemId = ParamId(request, "itemid");
  form.lastUrl = GetLocalLastUrl(request, ReportPage(form.reportId).View());
  variables.AddValue("reportid", static_cast<int>(form.reportId));
  if (form.itemId == 0) {
    variables.AddValue(newFlag, 1);
    return true;
  }
  TString error;
  if (!read(form.reportId, form.itemId, form.stored, error)) {
    ShowMessagePage(server, connection, request, error.View(), form.lastUrl.View());
    return false;
  }
  variables.AddValue("itemid", static_cast<int>(form.itemId));
  return true;
}

}  // namespace

void TReportPages::ShowCommentForm(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request, const TString& message) {
  TTemplateParams variables;
  TItemForm form;
  const TItemReader read = [this](uint32_t r, uint32_t i, TNameValueList& p, TString& e) {
    return GetCommentItem(r, i, p, e);
  };
  if (!OpenItemForm(server, connection, request, kWriteRights, "newcomment", read, variables,
                    form)) {
    return;
  }
  TString text = form.stored.GetText("text");
  // A new comment: left, small.
  const bool isNew = form.itemId == 0;
  const TString align = isNew ? TString("alignoption_0_sel") : form.stored.GetText("alignsel");
  const TString font = isNew ? TString("fontoption_0_sel") : form.stored.GetText("fontsizesel");
  variables.AddValue(align.View(), "selected");
  variables.AddValue(font.View(), "selected");
  request.GetParamText("txtComment", text);
  variables.AddValue("comment_text", text.View());
  variables.AddValue("lasturl", form.lastUrl.View());
  AddMessage(variables, message);
  Render(server, connection, request, variables, "report_comment_prop.xsi");
}

void TReportPages::ShowImageForm(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const TString& message) {
  TTemplateParams variables;
  TItemForm form;
  const TItemReader read = [this](uint32_t r, uint32_t i, TNameValueList& p, TString& e) {
    return GetImageItem(r, i, p, e);
  };
  if (!OpenItemForm(server, connection, request, kWriteRights, "newimage", read, variables, form)) {
    return;
  }
  // A new image stands in the middle.
  TString image = form.stored.GetText("image");
  TString placement = form.itemId == 0 ? TString("2") : form.stored.GetText("placement");
  TString error;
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
  variables.AddValue(
      TString::Formatted("imageplacement_%d_sel", std::atoi(placement.CStr())).View(), "selected");
  variables.AddValue("lasturl", form.lastUrl.View());
  AddMessage(variables, message);
  Render(server, connection, request, variables, "report_image_prop.xsi");
}

bool TReportPages::StoreCommentPage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  uint32_t reportId = 0;
  if (!OpenPage(server, connection, request, kWriteRights, {{"reportid", &reportId}})) {
    return false;
  }
  const TString target = GetLocalLastUrl(request, kHomePage);
  TString error;
  const bool stored =
      StoreCommentItem(reportId, ParamId(request, "itemid"), request.m_params, error);
  return AnswerStore(server, connection, request, stored, error, target);
}

bool TReportPages::StoreImagePage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  uint32_t reportId = 0;
  if (!OpenPage(server, connection, request, kWriteRights, {{"reportid", &reportId}})) {
    return false;
  }
  const TString target = GetLocalLastUrl(request, kHomePage);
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
  const bool stored = StoreImageItem(reportId, ParamId(request, "itemid"), request.m_params, error);
  return AnswerStore(server, connection, request, stored, error, target);
}

}  // namespace ov
