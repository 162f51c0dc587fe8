// IActionContext: what the action library (the action thread, the job builders and executors,
// the scheduler and the task manager) needs of the manager, and nothing more. The manager
// hands out its adapter (TCoreActionContext, GetActionContext); tests use TFakeActionContext
// (src/testing/). Every call may come from any thread unless its comment says otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "core/TListLocks.h"
#include "core/TThreadRegistry.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "platform/Clock.h"

namespace ov {

class IActionJobBuilder;
class ITelnetSession;
class TActionJob;
class TInitSettings;
class TOperator;
class TOperatorGroup;
class TProgramSettings;
struct TReportRunSettings;

class IActionContext {
 public:
  virtual ~IActionContext() = default;

  // ---- Log ----
  // A system message for every switched-on log destination.
  virtual void LogSystemMessage(const TString& text, uint32_t operatorGroupId) = 0;

  // ---- Jobs ----
  // Hands the job to the action thread's queue; when the queue does not take it "Can not add
  // an alarm action" is logged and the job is destroyed.
  virtual void QueueActionJob(std::unique_ptr<TActionJob> job) = 0;
  // The job builders whose jobs are queued here; null while none is built.
  virtual IActionJobBuilder* GetActionJobBuilder() = 0;

  // ---- Settings ----
  // The setting values (mail servers, GSM port and PIN, PageGate): the executors and builders
  // read each at the moment they use it, since a settings page may change it meanwhile.
  virtual const TProgramSettings& GetProgramSettings() const = 0;
  virtual const TInitSettings& GetInitSettings() const = 0;
  // A path in the program's root folder (the folder itself for none).
  virtual TString MakeRootPath(const char* name = nullptr) const = 0;
  // Language text `number` ("Resource string not found" when there is none).
  virtual const char* GetLanguageString(uint32_t number) const = 0;

  // ---- Clock, threads, services ----
  // The manager's clock, read anew at every call: the manager may be given another.
  virtual const platform::Clock& GetClock() const = 0;
  // False once the manager stops.
  virtual bool IsRunning() const = 0;
  // A ticket for a thread that ends on its own; empty once shutdown has begun.
  virtual TThreadRegistry::TTicket RegisterThread() = 0;
  // A Telnet session with the configured prompts; null without a Telnet client.
  virtual std::unique_ptr<ITelnetSession> CreateTelnetSession() = 0;

  // ---- What the scheduler's pass reaches in the model (the caller holds the scheduler lock)
  // The set the scheduler's guards take the operator locks from, in the global order.
  virtual TListLocks::TSet& GetListLocks() = 0;
  // Borrowed while the caller holds the operators lock (the operator-groups lock); null when
  // there is none of that id.
  virtual const TOperator* FindOperator(uint32_t id) const = 0;
  virtual const TOperatorGroup* FindOperatorGroup(uint32_t id) const = 0;
  // Append the ids of every object, operator and operator group, in list order.
  // REQUIRES: the caller holds the objects, operators and operator-groups locks.
  virtual void GetObjectIds(TPtrArray<uint32_t>& ids) const = 0;
  virtual void GetOperatorIds(TPtrArray<uint32_t>& ids) const = 0;
  virtual void GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const = 0;
  // An immediate test of one agent: false when the objects lock is not had, the agent is
  // missing or inactive or testing is disabled; true otherwise, also when a test already runs.
  virtual bool TriggerAgentTest(uint32_t objectId, uint32_t agentId) = 0;
  // Starts the uptime refresh of the period (seconds since 1970) on a worker thread; false
  // when it cannot be started.
  virtual bool StartUptimeRefresh(int64_t periodStart, int64_t periodEnd) = 0;
  // True while a report run of that requester is registered.
  virtual bool IsReportRunning(const TString& requester) const = 0;
  // Starts a report run now (TReportRuns::GenerateReport). REQUIRES: the caller holds no list
  // lock but the scheduler lock.
  virtual void GenerateReport(uint32_t reportId, const TReportRunSettings& settings) = 0;
};

}  // namespace ov
