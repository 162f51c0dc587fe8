// The report module's dispatcher and the stand-ins of its data operations. One row per
// command word (compared exactly): the Cancel of the store forms, the validate-then-store of
// the report and template forms, and the pages. Commands whose pages are not built yet keep
// their row (so their Cancel works) without a page: the server answers 404. It keeps no state
// and takes no lock.
#include "web/pages/reports/TReportPages.h"

#include "core/IGraphRenderer.h"
#include "foundation/TTemplateParams.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/PageDispatch.h"

namespace ov {

namespace {

struct TReportCall : TPageCall {
  TReportPages& pages;
};

using TCommandRow = TPageRow<TReportCall>;

constexpr TRowEffect kView = TRowEffect::kView;
constexpr TRowEffect kCommand = TRowEffect::kAction;
constexpr TRowEffect kStore = TRowEffect::kStore;

// No access check in the dispatcher: each page checks its own right (a store only after its
// form passed the checks).
constexpr TCommandRow Row(const char* word, void (*run)(TReportCall&), TRowEffect effect) {
  return {word, TWordCase::kExact, 0, nullptr, run, effect};
}
// A store form's row: Cancel goes back to "lasturl" before anything is checked or stored.
constexpr TCommandRow StoreRow(const char* word, void (*run)(TReportCall&)) {
  return {word, TWordCase::kExact, 0, CancelToLastUrl<TReportCall>, run, kStore};
}

const TCommandRow kReportRows[] = {
    Row("list", [](TReportCall& c) { c.pages.ShowReportList(c.server, c.connection, c.request); },
        kView),
    Row("cancelreport",
        [](TReportCall& c) { c.pages.CancelReportPage(c.server, c.connection, c.request); },
        kCommand),
    Row("mail_1",
        [](TReportCall& c) { c.pages.ShowMailForm(c.server, c.connection, c.request, TString()); },
        kView),
    StoreRow("mail_2",
             [](TReportCall& c) {
               TString message;
               if (!c.pages.ValidateMailForm(c.server, c.connection, c.request, message)) {
                 // Without the form's fields: left unanswered (400).
                 if (message.IsEmpty()) return;
                 return c.pages.ShowMailForm(c.server, c.connection, c.request, message);
               }
               c.pages.SendReportMail(c.server, c.connection, c.request);
             }),
    Row("report_copy",
        [](TReportCall& c) { c.pages.CopyReportPage(c.server, c.connection, c.request); },
        kCommand),
    Row("image_prop",
        [](TReportCall& c) { c.pages.ShowImageForm(c.server, c.connection, c.request, TString()); },
        kView),
    StoreRow("image_store",
             [](TReportCall& c) { c.pages.StoreImagePage(c.server, c.connection, c.request); }),
    Row("comment_prop",
        [](TReportCall& c) {
          c.pages.ShowCommentForm(c.server, c.connection, c.request, TString());
        },
        kView),
    StoreRow("comment_store",
             [](TReportCall& c) { c.pages.StoreCommentPage(c.server, c.connection, c.request); }),
    Row("viewinit",
        [](TReportCall& c) { c.pages.StartReportView(c.server, c.connection, c.request); },
        kCommand),
    Row("status",
        [](TReportCall& c) { c.pages.ShowReportStatus(c.server, c.connection, c.request); },
        kView),
    Row("extract_status",
        [](TReportCall& c) { c.pages.ShowExtractStatus(c.server, c.connection, c.request); },
        kView),
    Row("template_prop",
        [](TReportCall& c) {
          c.pages.ShowTemplateForm(c.server, c.connection, c.request, TString());
        },
        kView),
    Row("template_confirmremove",
        [](TReportCall& c) { c.pages.ConfirmTemplateDelete(c.server, c.connection, c.request); },
        kView),
    Row("template_delete",
        [](TReportCall& c) { c.pages.DeleteTemplatePage(c.server, c.connection, c.request); },
        kCommand),
    Row("template_info",
        [](TReportCall& c) { c.pages.ShowTemplateInfo(c.server, c.connection, c.request); },
        kView),
    Row("prop",
        [](TReportCall& c) { c.pages.ShowReportForm(c.server, c.connection, c.request, TString()); },
        kView),
    Row("report_confirmremove",
        [](TReportCall& c) { c.pages.ConfirmReportDelete(c.server, c.connection, c.request); },
        kView),
    Row("delete_report",
        [](TReportCall& c) { c.pages.DeleteReportPage(c.server, c.connection, c.request); },
        kCommand),
    Row("graphprop",
        [](TReportCall& c) { c.pages.ShowGraphForm(c.server, c.connection, c.request, TString()); },
        kView),
    Row("graphinfo",
        [](TReportCall& c) { c.pages.ShowGraphInfo(c.server, c.connection, c.request); }, kView),
    Row("item_delete",
        [](TReportCall& c) { c.pages.DeleteItemPage(c.server, c.connection, c.request); },
        kCommand),
    Row("item_confirmremove",
        [](TReportCall& c) { c.pages.ConfirmItemDelete(c.server, c.connection, c.request); },
        kView),
    Row("graph_inputprop",
        [](TReportCall& c) { c.pages.ShowInputForm(c.server, c.connection, c.request, TString()); },
        kView),
    StoreRow("graph_inputstore",
             [](TReportCall& c) { c.pages.StoreInputPage(c.server, c.connection, c.request); }),
    Row("extract",
        [](TReportCall& c) {
          c.pages.ShowExtractForm(c.server, c.connection, c.request, TString());
        },
        kView),
    StoreRow("extract_start",
             [](TReportCall& c) { c.pages.StartExtraction(c.server, c.connection, c.request); }),
    Row("graph_deleteinput",
        [](TReportCall& c) { c.pages.DeleteInputPage(c.server, c.connection, c.request); },
        kCommand),
    Row("graph_move",
        [](TReportCall& c) { c.pages.MoveItemPage(c.server, c.connection, c.request); }, kCommand),
    Row("input_move",
        [](TReportCall& c) { c.pages.MoveInputPage(c.server, c.connection, c.request); },
        kCommand),
    StoreRow("graph_store",
             [](TReportCall& c) {
               TString message;
               if (!c.pages.ValidateGraphForm(c.server, c.connection, c.request, message)) {
                 return c.pages.ShowGraphForm(c.server, c.connection, c.request, message);
               }
               c.pages.StoreGraphPage(c.server, c.connection, c.request);
             }),
    StoreRow("template_store",
             [](TReportCall& c) {
               TString message;
               if (!c.pages.ValidateTemplateForm(c.server, c.connection, c.request, message)) {
                 return c.pages.ShowTemplateForm(c.server, c.connection, c.request, message);
               }
               c.pages.StoreTemplatePage(c.server, c.connection, c.request);
             }),
    StoreRow("report_store",
             [](TReportCall& c) {
               TString message;
               if (!c.pages.ValidateReportForm(c.server, c.connection, c.request, message)) {
                 return c.pages.ShowReportForm(c.server, c.connection, c.request, message);
               }
               c.pages.StoreReportPage(c.server, c.connection, c.request);
             }),
    Row("report_info",
        [](TReportCall& c) { c.pages.ShowReportInfo(c.server, c.connection, c.request); },
        kView),
    Row("view",
        [](TReportCall& c) { c.pages.ShowReportView(c.server, c.connection, c.request); },
        kView),
};

const TPageTable<TCommandRow> kModules[] = {{"report", kReportRows}};

// A page that answered nothing (no "reportid" or "templateid") gets 400.
constexpr TPageRules kRules{true};

}  // namespace

void TReportPages::Dispatch(THttpServer& server, std::string_view moduleWord,
                            THttpConnection& connection, THttpRequest& request,
                            std::string_view commandWord) {
  DispatchPage<TCommandRow>(kModules, moduleWord, commandWord, kRules, [&](const TCommandRow&) {
    return TReportCall{{server, connection, request, commandWord, false}, *this};
  });
}

void TReportPages::Render(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request, TTemplateParams& variables,
                          const char* templateName) {
  server.RenderPage(connection, request, variables, templateName, nullptr, nullptr);
}

bool TReportPages::AnswerStore(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request, bool stored, const TString& error,
                               const TString& target) {
  if (!stored) {
    ShowMessagePage(server, connection, request, error.View(), target.View());
    return false;
  }
  SendRedirect(server, connection, target.View());
  return true;
}

bool TReportPages::GetRequiredIds(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request,
                                  std::initializer_list<std::pair<const char*, uint32_t*>> ids) {
  for (const auto& [name, id] : ids) {
    if (!GetRequiredId(server, connection, request, name, *id)) return false;
  }
  return true;
}

void TReportPages::AddReturnLinks(const THttpRequest& request, TTemplateParams& variables,
                                  const TString& deleteUrl) {
  TString next;
  if (!request.GetParamText("nexturl", next) || !IsLocalUrl(next.View())) next = deleteUrl;
  variables.AddValue("nexturl", next.View());
  variables.AddValue("lasturl", GetLocalLastUrl(request, kReportList).View());
}

// ---- Stand-ins: the operations find nothing (TReportModule gives the bodies) ----

bool TReportPages::GetReportList(TNameValueList&, int, TString&) { return false; }
bool TReportPages::GetReport(uint32_t, TNameValueList&, TString&) { return false; }
bool TReportPages::GetReportInfo(uint32_t, TNameValueList&, TString&) { return false; }
bool TReportPages::StoreReport(const TNameValueList&, TString&) { return false; }
bool TReportPages::DuplicateReport(uint32_t, TString&) { return false; }
bool TReportPages::DeleteReport(uint32_t, TString&) { return false; }
bool TReportPages::GetTemplateList(TNameValueList&, int, TString&) { return false; }
bool TReportPages::GetTemplate(uint32_t, TNameValueList&, TString&) { return false; }
bool TReportPages::GetTemplateName(uint32_t, TNameValueList&, TString&) { return false; }
bool TReportPages::StoreTemplate(const TNameValueList&, TString&) { return false; }
bool TReportPages::CanDeleteTemplate(uint32_t, TString&) { return false; }
bool TReportPages::DeleteTemplate(uint32_t, TString&) { return false; }
bool TReportPages::GetDataTypeList(TNameValueList&, TString&, bool, bool) { return false; }
bool TReportPages::GetGraph(uint32_t, uint32_t, TNameValueList&, TString&) { return false; }
bool TReportPages::StoreGraph(const TNameValueList&, TString&) { return false; }
bool TReportPages::GetInputCandidates(TNameValueList&, bool, const TString&, uint32_t, uint32_t,
                                      TString&) {
  return false;
}
bool TReportPages::GetGraphInput(uint32_t, uint32_t, uint32_t, TNameValueList&, TString&) {
  return false;
}
bool TReportPages::StoreGraphInput(const TNameValueList&, bool, const TString&, TString&) {
  return false;
}
bool TReportPages::MoveGraphInput(uint32_t, uint32_t, uint32_t, bool, TString&) { return false; }
bool TReportPages::DeleteGraphInput(uint32_t, uint32_t, uint32_t, TString&) { return false; }
int TReportPages::GetGraphInputCount(uint32_t, uint32_t, TString&) { return 0; }
bool TReportPages::CanAddGraphInput(uint32_t, uint32_t, TString&) { return false; }
bool TReportPages::GetCommentItem(uint32_t, uint32_t, TNameValueList&, TString&) { return false; }
bool TReportPages::GetImageItem(uint32_t, uint32_t, TNameValueList&, TString&) { return false; }
bool TReportPages::StoreCommentItem(uint32_t, uint32_t, const TNameValueList&, TString&) {
  return false;
}
bool TReportPages::StoreImageItem(uint32_t, uint32_t, const TNameValueList&, TString&) {
  return false;
}
bool TReportPages::MoveReportItem(uint32_t, uint32_t, bool, TString&) { return false; }
bool TReportPages::DeleteReportItem(uint32_t, uint32_t, TString&) { return false; }
std::unique_ptr<IGraphRenderer> TReportPages::CreateGraphRenderer() { return nullptr; }
bool TReportPages::RunReport(uint32_t, const TReportRunSettings&, TString&) { return false; }
bool TReportPages::GetReportRunStatus(const TString&, uint32_t&, bool&) { return false; }
bool TReportPages::CancelReportRun(const TString&) { return false; }
bool TReportPages::GetOperatorList(TNameValueList&, TString&) { return false; }
bool TReportPages::GetGroupList(TNameValueList&, TString&) { return false; }
void TReportPages::GetGroupEmailAddresses(uint32_t, uint32_t, TPtrArray<TString>&) {}
bool TReportPages::QueueReportMail(uint32_t, TPtrArray<TString>, TString&) { return false; }

}  // namespace ov
