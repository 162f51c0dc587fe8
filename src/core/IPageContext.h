// IPageContext: what the page modules (objects, settings, operators and the tips) need of the
// manager, and nothing more: the model (its stores and the operations over several of them)
// over the manager's list locks, and the few operations, switches and log settings of the
// manager's other parts. The manager hands out its
// adapter (TCorePageContext, GetPageContext); tests use TFakePageContext (src/testing/).
// Every call may come from any connection thread unless its comment says otherwise.
#pragma once

#include <cstdint>

#include "core/TListLocks.h"
#include "core/TXmlSystemLog.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "platform/Clock.h"

namespace ov {

class IAgentContext;
class IHttpServer;
class IObjectModule;
class IOperatorModule;
class IReportModule;
class IScheduler;
class ISettingsModule;
class ITipList;
class TInitSettings;
class TLogFanOut;
class TModel;
class TProgramSettings;
class TTavrixLogODBC;
class TTavrixPlugin;
class TTavrixSyslogClient;
struct TReportRunSettings;

class IPageContext {
 public:
  virtual ~IPageContext() = default;

  // ---- The model: the stores, the operations that change several lists (with their locks)
  // and the one lock set their guards take ----
  virtual TListLocks::TSet& GetListLocks() = 0;
  virtual TModel& GetModel() = 0;
  virtual TProgramSettings& GetProgramSettings() = 0;

  // The context an agent or an object made by a page is given (the manager's).
  virtual IAgentContext& GetAgentContext() = 0;

  // ---- Operations of the manager's other parts ----
  // The object import of a pasted text (TObjectImport::ImportObjects).
  virtual bool ImportObjects(const char* text, bool allOrNothing, TString& result) = 0;
  // The automatic scan: whether one runs, and asking it to stop (false: none to stop).
  virtual bool IsAutoScanRunning() const = 0;
  virtual bool CancelAutoScan() = 0;
  // Starts the network scan of prefix + first ... prefix + last for the kinds (class names
  // joined by ","), new hosts going into the network; false with the reason in `error`. The
  // caller tests IsAutoScanRunning first, under the objects lock, so two starts give one scan.
  virtual bool StartAutoScan(const TString& prefix, uint32_t networkId, const TString& kinds,
                             int32_t firstHost, int32_t lastHost, TString& error) = 0;
  // The running (or last) network scan: percent done, the prefix it scans, its HTML log.
  virtual float GetAutoScanProgress() const = 0;
  virtual TString GetAutoScanTarget() const = 0;
  virtual TString GetAutoScanLog() const = 0;
  // The operator's acknowledgement and the text its form shows (the alarm road).
  virtual bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& userName,
                                const TString& message, uint32_t channels, TString& error) = 0;
  virtual TString BuildAcknowledgeText(TTavrixPlugin& agent, const TString& userName) = 0;
  // The report runs (TReportRuns), one per requester name. GenerateReport starts one now
  // under settings.requester, and nothing when a run of that name is registered. REQUIRES:
  // the caller holds no list lock.
  virtual void GenerateReport(uint32_t reportId, const TReportRunSettings& settings) = 0;
  // The run of that name: its progress (percent) and whether it exports; false when none.
  // Reads the run list only, never a list lock.
  virtual bool GetReportRunStatus(const TString& name, uint32_t& progress, bool& exportData) = 0;
  // Clears the running flag of the run of that name; false when there is none.
  virtual bool CancelReportRun(const TString& name) = 0;

  // ---- Settings ----
  // Marks the settings as changed (now false), or writes them when marked (now true).
  virtual bool SaveSettings(bool now) = 0;
  virtual const TInitSettings& GetInitSettings() const = 0;
  // The serial ports found at start-up, as COM numbers.
  virtual const TPtrArray<uint32_t>& GetComPorts() const = 0;

  // ---- The log and its destinations' settings ----
  virtual TLogFanOut& GetLog() = 0;
  // Null when the factory made another kind or none.
  virtual TTavrixLogODBC* GetOdbcLog() = 0;
  virtual TTavrixSyslogClient* GetSyslogClient() = 0;
  // Call without any list lock held.
  virtual bool PrepareEventLog() = 0;
  virtual bool PrepareOdbcLog() = 0;
  virtual void UpdateSyslogServer() = 0;
  virtual void UpdateXmlServer() = 0;
  // The recent log lines the operator may see (operatorId 0: all); kind 0 any, 1 system,
  // 2 agent.
  virtual void GetLogEntries(TXmlSystemLog::TEntryList& list, uint32_t operatorId,
                             int32_t kind) = 0;

  // ---- Clock and the server's state ----
  // The manager's clock, read anew at every call: the manager may be given another.
  virtual const platform::Clock& GetClock() const = 0;
  // Seconds since 1970 by that clock, and when the server started.
  virtual int64_t NowSeconds() const = 0;
  virtual int64_t GetStartTime() const = 0;
  // False once the manager stops.
  virtual bool IsRunning() const = 0;
  // The administrator's switches (TAVRIX_TFL, TAVRIX_AFL, TAVRIX_SFL).
  virtual bool IsTestingDisabled() const = 0;
  virtual bool AreActionsDisabled() const = 0;
  virtual bool IsStatisticsDisabled() const = 0;

  // ---- The other parts a page asks; each null while it is not built ----
  virtual IObjectModule* GetObjectModule() const = 0;
  virtual IOperatorModule* GetOperatorModule() const = 0;
  virtual ISettingsModule* GetSettingsModule() const = 0;
  virtual IReportModule* GetReportModule() const = 0;
  virtual ITipList* GetTipList() const = 0;
  virtual IHttpServer* GetWebServer() const = 0;
  virtual IScheduler* GetScheduler() const = 0;
};

}  // namespace ov
