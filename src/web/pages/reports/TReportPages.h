// TReportPages: the page base of the module that serves the first path word "report": its
// dispatcher, the report and template pages, and stand-ins of the data operations (false)
// that TReportModule overrides. No state of its own; called from many connection threads at
// once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TOperator.h"
#include "core/TReportRunSettings.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {

class IGraphRenderer;
class TTemplateParams;

class TReportPages : public TWebModule {
 public:
  // The most inputs a graph takes through the pages, and the message beyond it ("%d" = 4).
  static constexpr int kMaxGraphInputs = 4;
  static constexpr const char* kMaxInputsText = "Maximum number of inputs (%d) reached";
  static constexpr const char* kImageNotFound = "Image file not found";
  // The folder and the kinds of the images a report item may show.
  static constexpr const char* kImageFolder = "reports/images/";
  static constexpr const char* kImageExtensions = "jpg;jpeg;png;gif;";
  // The sample chart's size.
  static constexpr uint32_t kSampleWidth = 747;
  static constexpr uint32_t kSampleHeight = 120;
  // Where the logos lie below the root folder, and which files count as one.
  static constexpr const char* kLogoFolder = "reports/images/logo";
  static constexpr const char* kLogoExtensions = "jpg;jpeg;png;gif";

  TReportPages() = default;
  ~TReportPages() override = default;
  TReportPages(const TReportPages&) = delete;
  TReportPages& operator=(const TReportPages&) = delete;

  // One table, command words compared exactly. A word without a row, or whose page is not
  // served yet, is left unanswered (the server's 404); a page that answered nothing (a
  // missing "reportid" or "templateid") gets 400.
  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override;

  // ---- Report pages ----
  void ShowReportList(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowReportInfo(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowReportForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                      const TString& message);
  bool ValidateReportForm(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request, TString& message);
  bool StoreReportPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void CopyReportPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ConfirmReportDelete(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  void DeleteReportPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // ---- Template pages ----
  void ShowTemplateInfo(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowTemplateForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                        const TString& message);
  bool ValidateTemplateForm(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request, TString& message);
  bool StoreTemplatePage(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);
  void ConfirmTemplateDelete(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  void DeleteTemplatePage(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);

  // ---- Report runs, mailing and data extraction ----
  // An operator's run is named after him: one at a time, shared by viewinit and extract_start.
  void StartReportView(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowReportStatus(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowReportView(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void CancelReportPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowMailForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                    const TString& message);
  bool ValidateMailForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                        TString& message);
  void SendReportMail(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowExtractForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                       const TString& message);
  void StartExtraction(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowExtractStatus(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);
  // The operator's page of his last finished run, as the report thread stored it in his user
  // area; false with "Report not found" when the store, its lock or the file is not had.
  static bool GetImmediateReportData(THttpServer& server, const TString& operatorName,
                                     TString& markup, TString& error);
  // Why an extraction's texts are refused (empty: accepted). The database goes into a
  // statement and the logon into a connect string, so both are checked before anything runs.
  static TString CheckExtractionFields(const TReportRunSettings& settings);
  // ---- Graph pages ----
  void ShowGraphInfo(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowGraphForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                     const TString& message);
  bool ValidateGraphForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                         TString& message);
  bool StoreGraphPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ConfirmItemDelete(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);

  // ---- Graph input pages ----
  void ShowInputForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                     const TString& message);
  bool StoreInputPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void DeleteInputPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void MoveInputPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // ---- Comment and image items, and any item moved or removed ----
  void ShowCommentForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                       const TString& message);
  bool StoreCommentPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ShowImageForm(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                     const TString& message);
  bool StoreImagePage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void MoveItemPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void DeleteItemPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // The sample chart of a template: 747 x 120, ten random values of 0 to 100 % over nine
  // minutes, in built-in scheme `scheme` or (99) the colours of the pairs
  // "template_color_1" ... "template_color_8". Empty when no renderer is made.
  std::vector<uint8_t> DrawSampleGraph(int scheme, const TNameValueList& templatePairs);
  // One child record with "logo_file" per image file of `directory` whose extension is in
  // the ";" list, extension by extension, names sorted. Always true.
  static bool ListImageFiles(const TString& directory, const char* extensions,
                             TNameValueList& result, TString& message);
  // Six hexadecimal digits, either case.
  static bool IsHexColor(std::string_view text);

  // ---- Data operations (TReportModule gives the bodies) ----
  // One record per report (report_name, report_description, report_template_id, report_id,
  // report_template_name when the template exists), sorted by `sortColumn`: -1 none, 1
  // template name, 2 description, any other the name.
  virtual bool GetReportList(TNameValueList& result, int sortColumn, TString& error);
  // The report's colour pairs (when its template exists), report_name, report_description,
  // report_id, report_templateid; false with "Report not found".
  virtual bool GetReport(uint32_t reportId, TNameValueList& result, TString& error);
  // Pairs of the report and its template, one record per item; false with "Report has been
  // deleted" or "The report's template has been deleted".
  virtual bool GetReportInfo(uint32_t reportId, TNameValueList& result, TString& error);
  // The report form's store from the posted fields.
  virtual bool StoreReport(const TNameValueList& form, TString& error);
  virtual bool DuplicateReport(uint32_t reportId, TString& error);
  virtual bool DeleteReport(uint32_t reportId, TString& error);

  virtual bool GetTemplateList(TNameValueList& result, int sortColumn, TString& error);
  virtual bool GetTemplate(uint32_t templateId, TNameValueList& result, TString& error);
  virtual bool GetTemplateName(uint32_t templateId, TNameValueList& result, TString& error);
  virtual bool StoreTemplate(const TNameValueList& form, TString& error);
  virtual bool CanDeleteTemplate(uint32_t templateId, TString& error);
  virtual bool DeleteTemplate(uint32_t templateId, TString& error);

  // Starts the run of `settings.requester` (nothing when he has one); false with "Report has
  // been deleted" or the lock text.
  virtual bool RunReport(uint32_t reportId, const TReportRunSettings& settings, TString& error);
  // The run of that name: progress in percent and the export flag; false when none.
  virtual bool GetReportRunStatus(const TString& name, uint32_t& progress, bool& exportData);
  virtual bool CancelReportRun(const TString& name);
  // The operator module's lists and addresses, for the mail form.
  virtual bool GetOperatorList(TNameValueList& result, TString& error);
  virtual bool GetGroupList(TNameValueList& result, TString& error);
  virtual void GetGroupEmailAddresses(uint32_t groupId, uint32_t operatorId,
                                      TPtrArray<TString>& addresses);
  // Queues the report's mail to the addresses (repeats dropped) for the scheduler's next
  // pass; an empty list queues nothing. False with the lock text.
  virtual bool QueueReportMail(uint32_t reportId, TPtrArray<TString> addresses, TString& error);
  // The statistics value kinds a graph can show (input_name, input_id), in catalogue order.
  virtual bool GetDataTypeList(TNameValueList& result, TString& error, bool skipSubTyped,
                               bool skipGroupTypes);
  // Graphs: the pairs of one graph and a record per input; a graph stored from the form
  // (a new one for no or a zero "graphid").
  virtual bool GetGraph(uint32_t reportId, uint32_t graphId, TNameValueList& result,
                        TString& error);
  virtual bool StoreGraph(const TNameValueList& form, TString& error);
  // Inputs: the series an operator may add (one record per object with one child per
  // series), one input's pairs, an input stored from the form, moved and removed.
  virtual bool GetInputCandidates(TNameValueList& result, bool ownObjectsOnly,
                                  const TString& operatorLogin, uint32_t reportId,
                                  uint32_t graphId, TString& error);
  virtual bool GetGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId,
                             TNameValueList& result, TString& error);
  virtual bool StoreGraphInput(const TNameValueList& form, bool ownObjectsOnly,
                               const TString& operatorLogin, TString& error);
  virtual bool MoveGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId, bool up,
                              TString& error);
  virtual bool DeleteGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId,
                                TString& error);
  // -1 on failure.
  virtual int GetGraphInputCount(uint32_t reportId, uint32_t graphId, TString& error);
  virtual bool CanAddGraphInput(uint32_t reportId, uint32_t graphId, TString& error);
  // Items: a comment's or an image's pairs, either stored (a new one appended for item id
  // 0), any item moved one place or removed.
  virtual bool GetCommentItem(uint32_t reportId, uint32_t itemId, TNameValueList& result,
                              TString& error);
  virtual bool GetImageItem(uint32_t reportId, uint32_t itemId, TNameValueList& result,
                            TString& error);
  virtual bool StoreCommentItem(uint32_t reportId, uint32_t itemId, const TNameValueList& form,
                                TString& error);
  virtual bool StoreImageItem(uint32_t reportId, uint32_t itemId, const TNameValueList& form,
                              TString& error);
  virtual bool MoveReportItem(uint32_t reportId, uint32_t itemId, bool up, TString& error);
  virtual bool DeleteReportItem(uint32_t reportId, uint32_t itemId, TString& error);

  // A renderer for one chart; null while none is built.
  virtual std::unique_ptr<IGraphRenderer> CreateGraphRenderer();

 protected:
  static constexpr const char* kReportList = "report.list.xsi";
  // Reports read, or write which opens every read page too; reports write.
  static constexpr uint32_t kReadRights =
      TOperator::kRightReportsRead | TOperator::kRightReportsWrite;
  static constexpr uint32_t kWriteRights = TOperator::kRightReportsWrite;

  static void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                     TTemplateParams& variables, const char* templateName);
  // The posted text with leading and trailing white space removed; empty when absent.
  static TString TrimmedParam(const THttpRequest& request, const char* name);
  // A store step's answer: the operation's message (next: `target`) or a redirect to
  // `target`. Returns `stored`.
  static bool AnswerStore(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request, bool stored, const TString& error,
                          const TString& target);
  // A page's first steps: each named id (else 400), then the rights (else the access
  // message). False when the answer has been sent.
  static bool OpenPage(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                       uint32_t rights,
                       std::initializer_list<std::pair<const char*, uint32_t*>> ids) {
    return GetRequiredIds(server, connection, request, ids) &&
           CheckPageAccess(server, connection, request, rights);
  }
  // Each named id of the request into its output; false (400 sent) at the first missing.
  static bool GetRequiredIds(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request,
                             std::initializer_list<std::pair<const char*, uint32_t*>> ids);
  // The delete confirmations' links: the request's "nexturl" (else `deleteUrl`) and "lasturl"
  // (else the list), each only when it is an address of this server.
  static void AddReturnLinks(const THttpRequest& request, TTemplateParams& variables,
                             const TString& deleteUrl);
};

}  // namespace ov
