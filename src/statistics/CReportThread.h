// CReportThread: carries out one report run on a thread of its own. The manager's
// GenerateReport makes it suspended through the core factory, fills it, starts it, and the
// thread deletes itself when its run has ended. Everything but the run record (shared with the
// report pages, atomic) is used on the thread only once it has started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/IReportThread.h"
#include "core/TTavrixPlugin.h"
#include "core/IStatisticsDatabase.h"
#include "core/TMailPart.h"
#include "core/TMailRecipient.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "foundation/TTemplateParams.h"
#include "model/TReportAvailability.h"
#include "model/TReportColorScheme.h"
#include "model/TReportTemplate.h"
#include "platform/OdbcConnection.h"
#include "statistics/TReportPageItem.h"

namespace ov {

class IStatisticsContext;
class TTavrixPlugin;

class CReportThread : public IReportThread {
 public:
  // Results of BuildReport.
  static constexpr int kBuildFailed = -1;  // failed (cause logged) or cancelled
  static constexpr int kBuildDone = 0;
  static constexpr int kBuildLocked = 1;  // the statistics database stayed locked
  // The notice an operator's own run leaves when the statistics database stayed locked.
  static constexpr const char* kLockedNotice = "Statistical database is locked, try again later";
  static constexpr const char* kLockedNoticePage = "index.xsi";
  static constexpr const char* kLockedNoticeTitle = "Tavrix";
  static constexpr const char* kUnhandledErrorText = "Unhandled error while creating report";
  static constexpr const char* kNoTemplateText =
      "Failed to find report template, can't generate report";
  static constexpr const char* kNoColorsText =
      "Failed to find color settings, can't generate report";
  static constexpr const char* kLoadFailedText = "Failed to load file data from disk";

  // The template lookup waits this long for the reports lock: a long save may hold it.
  static constexpr uint32_t kTemplateLockTimeoutMs = 90000;
  // Images and logos of this size or more are attached empty.
  static constexpr uint64_t kMaxImageBytes = 1048576;
  // The image and logo folders under the root folder.
  static constexpr const char* kImageFolder = "reports/images/";
  static constexpr const char* kLogoFolder = "reports/images/logo/";

  // A statistics read request with the agent it reads (null when the agent was not found).
  struct TDataRequest {
    IStatisticsDatabase::TRangeRequest range;
    TRefPtr<TTavrixPlugin> agent;
  };
  // A (agent, parameter type, graph position) triple of an export run.
  struct TExportEntry {
    uint32_t agentId = 0;
    uint32_t parameterType = 0;
    uint32_t itemIndex = 0;
  };

  // The build and the export's two ends, as the report build and delivery carry them out. A
  // step left empty does nothing (the build then gives kBuildDone).
  struct TSteps {
    std::function<int(CReportThread&)> build;
    std::function<void(CReportThread&)> beginExport;
    std::function<void(CReportThread&)> endExport;
  };

  explicit CReportThread(IStatisticsContext& context, TSteps steps = TSteps());
  ~CReportThread() override;

  void SetSettings(const TReportRunSettings& settings) override;
  void SetReport(const TRefPtr<TReport>& report, int64_t reportTime) override;
  void SetRun(const TRefPtr<TReportRun>& run) override;
  // Appends a copy of every user, in order, to the run's users.
  void AddUsers(const TPtrArray<TString>& users);

  const TReportRunSettings& GetSettings() const { return m_settings; }
  const TRefPtr<TReport>& GetReport() const { return m_report; }
  int64_t GetReportTime() const { return m_reportTime; }
  IStatisticsContext& GetContext() { return m_context; }
  // An operator's own run: a requester that is neither empty nor the scheduler's.
  bool IsNamedRun() const;
  // False once the run was cancelled (by its operator, or because the manager stops).
  bool IsRunning() const;

  // The build's statistics reads: ReadRange with this run's progress, so the run's percent
  // follows the requests done out of SetRequestTotal and the read stops at a cancel.
  // IStatisticsDatabase::kReadFailed without a statistics database.
  void SetRequestTotal(int total) { m_progress.total = total; }
  const IStatisticsDatabase::TRangeProgress& GetProgress() const { return m_progress; }
  int ReadStatistics(const TPtrArray<IStatisticsDatabase::TRangeRequest>& requests,
                     const IStatisticsDatabase::TRangeBlockCollector& collector);

  // The availability records, one per agent: the one of that agent, made (empty) when there
  // is none yet.
  TRefPtr<TReportAvailability> GetAvailability(uint32_t agentId);
  // The record of that agent, or null.
  TRefPtr<TReportAvailability> FindAvailability(uint32_t agentId) const;
  int GetAvailabilityCount() const { return m_availability.GetCount(); }
  // Collector of the availability reads: the block's samples, in order, go to every record of
  // the block's agent. Always true (the read goes on).
  bool OnAvailabilityData(const IStatisticsDatabase::TRangeBlock& block);
  // Reads the requests' samples into the availability records (ReadStatistics).
  int ReadAvailability(const TPtrArray<IStatisticsDatabase::TRangeRequest>& requests);

  // -1 at once without a report or after a cancel; otherwise the build step's result (the
  // report build itself when no step is scripted).
  int BuildReport();
  // The report build: template and colours, page items, the statistics reads, then the page
  // and its delivery, or the export. kBuildFailed, kBuildDone or kBuildLocked; a read that
  // fails or stays locked ends the run before anything is delivered.
  int Build();

  // Adds a request of the agent's parameter type over [from, to], or widens the one there;
  // a new request of an agent with a statistics parameter of that type sets `threshold` to
  // the parameter's first marker line. `agents` (may be null) collects the agents found.
  void AddDataRequest(std::vector<TDataRequest>& requests, uint32_t agentId,
                      uint16_t parameterType, int64_t from, int64_t to, float& threshold,
                      std::vector<TRefPtr<TTavrixPlugin>>* agents);
  // Configures the graph's renderer and gives the period in words.
  void SetupGraph(const TReportGraph& graph, int64_t periodStart, int64_t periodEnd,
                  uint32_t days, TGraphRenderer& renderer,
                  const TStatisticsParameter* parameter, TString& periodText);
  // Collector of the data reads: the block's samples go to every graph of its agent and type.
  bool OnRangeData(const IStatisticsDatabase::TRangeBlock& block);

  // An export run's two ends and lines: the text files under reports/export/ and the ODBC
  // tables exportinfo and exportdata.
  void ExportInfo(const TExportEntry& entry);
  // False once the run's export was stopped (its data file could not be written).
  bool ExportSample(const TDataRequest& request, uint32_t graphPosition,
                    const TStatSample& sample);

  // What the build produced (for its callers and tests).
  const TPtrArray<TRefPtr<TReportPageItem>>& GetPageItems() const { return m_pageItems; }
  const std::vector<TDataRequest>& GetDataRequests() const { return m_dataRequests; }
  const std::vector<TDataRequest>& GetAvailabilityRequests() const {
    return m_availabilityRequests;
  }
  const std::vector<TExportEntry>& GetExportEntries() const { return m_exportEntries; }
  const TTemplateParams& GetMailList() const { return m_mailList; }
  const TTemplateParams& GetFileList() const { return m_fileList; }
  const TMailPartArray& GetMailParts() const { return m_mailParts; }
  const TString& GetMailText() const { return m_mailText; }
  const TString& GetFileText() const { return m_fileText; }
  void BeginExport();
  void EndExport();

 protected:
  // Export begin, build and export end for an export run, the build alone otherwise; the
  // locked notice (an operator's run) or the log line and the retry (a scheduled run); then
  // the run leaves the manager's run list, whatever happened.
  void Run() override;

 private:
  // The build's result for a statistics read that was not kReadOk: kBuildLocked, or
  // kBuildFailed with the report named in the log.
  int ReadFailure(int readResult);
  // A run other than an operator's whose statistics stayed locked: logged, and a scheduled
  // run goes back to the scheduler's queue.
  void PostponeLockedRun();

  IStatisticsContext& m_context;
  const TSteps m_steps;
  TReportRunSettings m_settings;
  TRefPtr<TReport> m_report;
  int64_t m_reportTime = 0;
  TRefPtr<TReportRun> m_run;
  IStatisticsDatabase::TRangeProgress m_progress;
  TPtrArray<TRefPtr<TReportAvailability>> m_availability;

  // The page (CReportThreadPage.cpp) and its delivery (CReportThreadDelivery.cpp).
  void AddHeadingVariables();
  void AddPageVariables();
  void AddGraphVariables(TReportPageItem& item, const TString& name, TTemplateVariable& mailLoop,
                         TTemplateVariable& fileLoop);
  void AddCommentVariables(const TReportPageItem& item, TTemplateVariable& mailLoop,
                           TTemplateVariable& fileLoop);
  void AddImageVariables(const TReportPageItem& item, TTemplateVariable& mailLoop,
                         TTemplateVariable& fileLoop, int imageNumber);
  // Attaches (or, in a named run, publishes) a file of the image or logo folder.
  void AttachImage(const char* folder, const char* webFolder, const TString& fileName,
                   const TString& contentId);
  // The file's bytes when it is a regular file inside the folder below 1 MiB; false (logged)
  // when its name or place is refused or it cannot be read.
  bool LoadImageFile(const char* folder, const TString& fileName, std::vector<uint8_t>& data,
                     bool& tooLarge);
  void Deliver();
  void StoreInOutputDirectory();
  // The run name as a user-area folder; false (logged) when it is not one path segment.
  bool CheckRunName();

  // The run's build state.
  TRefPtr<TReportTemplate> m_template;
  TReportColorScheme m_scheme;
  TPtrArray<TMailRecipient> m_recipients;
  TPtrArray<TRefPtr<TReportPageItem>> m_pageItems;
  std::vector<TDataRequest> m_dataRequests;
  std::vector<TDataRequest> m_availabilityRequests;
  std::vector<TRefPtr<TTavrixPlugin>> m_agents;
  std::vector<TExportEntry> m_exportEntries;
  TMailPartArray m_mailParts;
  TTemplateParams m_mailList;
  TTemplateParams m_fileList;
  TString m_mailText;
  TString m_fileText;
  TString ExportPath(bool info) const;
  void RealBeginExport();
  void RealEndExport();
  std::unique_ptr<platform::OdbcConnection> m_odbc;
  bool m_exportStopped = false;
  bool m_runNameChecked = false;
  bool m_runNameOk = false;
};

}  // namespace ov
