// TReportModule: the report module over the model's reports and report templates. The
// manager makes it in its constructor, before any server starts, and deletes it after the
// server has stopped; the server only borrows it. Every operation takes the reports lock
// itself (9000 ms unless the test says otherwise), copies what it hands out while it holds
// it, and keeps no state between calls, so any number of threads may call it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/IPageContext.h"
#include "core/IReportModule.h"
#include "core/TListLocks.h"
#include "foundation/TPtrArray.h"
#include "web/ModuleLocks.h"
#include "web/pages/reports/TReportPages.h"

namespace ov {

class TReport;
class TReportGraph;

class TReportModule final : public TReportPages, public IReportModule {
 public:
  static constexpr const char* kLocked = kListsLockedText;
  // The longest texts the forms store.
  static constexpr int kMaxName = 64;
  static constexpr int kMaxText = 128;

  // `lockTimeoutMs`: how long an operation waits for the reports lock (tests shorten it).
  explicit TReportModule(IPageContext& context, uint32_t lockTimeoutMs = kDefaultLockTimeoutMs)
      : m_context(context), m_lockTimeoutMs(lockTimeoutMs) {}

  // ---- Reports ----
  bool GetReportList(TNameValueList& result, int sortColumn, TString& error) override;
  bool GetReport(uint32_t reportId, TNameValueList& result, TString& error) override;
  bool GetReportInfo(uint32_t reportId, TNameValueList& result, TString& error) override;
  // Under the reports lock (writer): a new report (no or a zero "reportid") or a stored one
  // gets the trimmed and cut name and description and the template "lstTemplate", which must
  // exist ("Template no longer exists"; nothing changes then).
  bool StoreReport(const TNameValueList& form, TString& error) override;
  bool DuplicateReport(uint32_t reportId, TString& error) override;
  // No report of that id is no error.
  bool DeleteReport(uint32_t reportId, TString& error) override;

  // ---- Templates ----
  bool GetTemplateList(TNameValueList& result, int sortColumn, TString& error) override;
  bool GetTemplate(uint32_t templateId, TNameValueList& result, TString& error) override;
  bool GetTemplateName(uint32_t templateId, TNameValueList& result, TString& error) override;
  // Under the reports lock (writer): a new template (no or a zero "templateid") or a stored
  // one; an empty or malformed colour keeps the stored one; "chkDefault" makes it the
  // default (an unchecked box never clears it).
  bool StoreTemplate(const TNameValueList& form, TString& error) override;
  bool CanDeleteTemplate(uint32_t templateId, TString& error) override;
  // The model's delete: the reports of the template get the default one.
  bool DeleteTemplate(uint32_t templateId, TString& error) override;

  static constexpr int kMaxComment = 255;
  static constexpr const char* kUnknownDataType = "Unknown data type";
  static constexpr const char* kNoUserInformation = "Failed to find user information";

  // ---- Graphs ----
  // The catalogue's statistics value kinds a graph can show, in catalogue order: one record
  // each with "input_name" ("group : name") and "input_id". A non-zero `skipSubTyped` leaves
  // out the kinds that belong to a group (the temperature probes), `skipGroupTypes` the
  // group entries themselves. Takes no lock; always true (no records without a catalogue).
  bool GetGraphInputList(TNameValueList& result, TString& error, int skipSubTyped,
                         int skipGroupTypes) override;

  // The form's list: GetGraphInputList.
  bool GetDataTypeList(TNameValueList& result, TString& error, bool skipSubTyped,
                       bool skipGroupTypes) override {
    return GetGraphInputList(result, error, skipSubTyped ? 1 : 0, skipGroupTypes ? 1 : 0);
  }
  // Under the objects and reports locks (readers); names under each object's and agent's own
  // lock, left out when not had.
  bool GetGraph(uint32_t reportId, uint32_t graphId, TNameValueList& result,
                TString& error) override;
  // Under the objects lock (reader) and the reports lock (writer): the trimmed and cut form
  // values; a changed data type removes the inputs whose agents lack it and renames the rest.
  bool StoreGraph(const TNameValueList& form, TString& error) override;
  // An own-objects operator's groups are read first (kNoUserInformation); a data type the
  // catalogue lacks gives kUnknownDataType. Objects sorted by name, case ignored.
  bool GetInputCandidates(TNameValueList& result, bool ownObjectsOnly,
                          const TString& operatorLogin, uint32_t reportId, uint32_t graphId,
                          TString& error) override;
  bool GetGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId,
                     TNameValueList& result, TString& error) override;
  // "lstType" = "object:agent[:parameter]"; a choice naming no agent changes nothing (true).
  // A new input to a graph of kMaxGraphInputs is refused, and so is a series of an object
  // outside an own-objects operator's groups (kNoAccessMessage).
  bool StoreGraphInput(const TNameValueList& form, bool ownObjectsOnly,
                       const TString& operatorLogin, TString& error) override;
  bool MoveGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId, bool up,
                      TString& error) override;
  bool DeleteGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId,
                        TString& error) override;
  int GetGraphInputCount(uint32_t reportId, uint32_t graphId, TString& error) override;
  bool CanAddGraphInput(uint32_t reportId, uint32_t graphId, TString& error) override;

  // ---- Items ----
  // The comment pages act on comments only and the image pages on images only; any other
  // item is "Item has been deleted".
  bool GetCommentItem(uint32_t reportId, uint32_t itemId, TNameValueList& result,
                      TString& error) override;
  bool GetImageItem(uint32_t reportId, uint32_t itemId, TNameValueList& result,
                    TString& error) override;
  bool StoreCommentItem(uint32_t reportId, uint32_t itemId, const TNameValueList& form,
                        TString& error) override;
  // An image name that is not a base name is refused (kImageNotFound).
  bool StoreImageItem(uint32_t reportId, uint32_t itemId, const TNameValueList& form,
                      TString& error) override;
  bool MoveReportItem(uint32_t reportId, uint32_t itemId, bool up, TString& error) override;
  bool DeleteReportItem(uint32_t reportId, uint32_t itemId, TString& error) override;

  // The agent context's renderer.
  std::unique_ptr<IGraphRenderer> CreateGraphRenderer() override;

  // ---- The operator module's lists, for the mailing pages ----
  bool GetOperatorList(TNameValueList& result, TString& error) override;
  bool GetGroupList(TNameValueList& result, TString& error) override;
  void GetGroupEmailAddresses(uint32_t groupId, uint32_t operatorId,
                              TPtrArray<TString>& addresses) override;

  // ---- Runs ----
  // Looks the report up under the reports lock (reader) only; the manager copies it again.
  bool RunReport(uint32_t reportId, const TReportRunSettings& settings, TString& error) override;
  bool GetReportRunStatus(const TString& name, uint32_t& progress, bool& exportData) override;
  bool CancelReportRun(const TString& name) override;
  // Under the scheduler lock (writer, the module's time-out).
  bool QueueReportMail(uint32_t reportId, TPtrArray<TString> addresses, TString& error) override;

 private:
  static constexpr uint32_t kDefaultLockTimeoutMs = 9000;

  template <typename Item, typename Change>
  bool StoreTypedItem(uint32_t reportId, uint32_t itemId, uint32_t type, TString& error,
                      Change change);
  bool ChangeReport(uint32_t reportId, TString& error,
                    const std::function<void(TReport&)>& change);
  // Takes the guard's locks and finds the report's graph; false with the message.
  bool LockGraph(TListLocks& guard, uint32_t reportId, uint32_t graphId,
                 TRefPtr<TReportGraph>& graph, TString& error);
  // Under the reports lock (writer): `change` on the report's graph; settings marked after.
  bool ChangeGraph(uint32_t reportId, uint32_t graphId, TString& error,
                   const std::function<void(TReportGraph&)>& change);
  // The ids of the operator groups the operator belongs to, read under the operators' and
  // groups' locks and released before any other list is taken; false with kNoUserInformation.
  bool CollectGroupIds(const TString& operatorLogin, std::vector<uint32_t>& ids, TString& error);

  IPageContext& m_context;
  const uint32_t m_lockTimeoutMs;
};

}  // namespace ov
