// TReportPages: the page base of the module that serves the first path word "report": its
// dispatcher, the report and template pages, and stand-ins of the data operations (false)
// that TReportModule overrides. No state of its own; called from many connection threads at
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/TOperator.h"
#include "core/TReportRunSettings.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "web/TWebModule.h"

namespace ov {

class IGraphRenderer;
class TTemplateParams;

class TReportPages : public TWebModule {
 public:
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
  // The delete confirmations' links: the request's "nexturl" (else `deleteUrl`) and "lasturl"
  // (else the list), each only when it is an address of this server.
  static void AddReturnLinks(const THttpRequest& request, TTemplateParams& variables,
                             const TString& deleteUrl);
};

}  // namespace ov
