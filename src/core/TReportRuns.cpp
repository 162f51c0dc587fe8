// The report runs: starting one on a report thread and cancelling it; and the refresh of the
// agents' uptime statistics from their stored status samples.
#include "core/TReportRuns.h"

#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TReportAvailability.h"

namespace ov {

namespace {

// Gives every input of the report copy its label from the live model: "object - agent -
// parameter" when the agent has a named statistics parameter of the input's type, else
// "object - agent". Inputs whose object, agent or locks are not had keep their labels.
// REQUIRES: the objects lock is held.
void LabelInputs(TTavrixCore& core, TReport& report) {
  for (int n = 0; n < report.GetGraphCount(); ++n) {
    TRefPtr<TReportGraph> graph = report.GetGraph(n);
    for (int i = 0; i < graph->GetInputCount(); ++i) {
      TRefPtr<TReportInput> input = graph->GetInput(i);
      TTavrixObject* object = core.GetModel().GetObjectStore().FindObject(input->GetObjectId());
      if (object == nullptr) continue;
      TReadGuard own(object->GetLock());
      if (!own.Lock(TTavrixCore::kLockTimeoutMs)) continue;
      TRefPtr<TTavrixPlugin> agent = object->FindAgent(input->GetAgentId());
      if (!agent) continue;
      // The agent's name and parameters change under its own lock (its form, its tests).
      TReadGuard agentLock(agent->GetLock());
      if (!agentLock.Lock(TTavrixCore::kLockTimeoutMs)) continue;
      const uint16_t type = input->GetInputType();
      const TStatisticsParameter* parameter =
          type <= 0xFF ? agent->FindStatisticsParameter(static_cast<uint8_t>(type)) : nullptr;
      if (parameter != nullptr && !parameter->GetName().IsEmpty()) {
        input->SetName(TString::Formatted("%s - %s - %s", object->GetName().CStr(),
                                          agent->GetName().CStr(),
                                          parameter->GetName().CStr()));
      } else {
        input->SetName(TString::Formatted("%s - %s", object->GetName().CStr(),
                                          agent->GetName().CStr()));
      }
    }
  }
}

constexpr const char* kUptimeLockedText = "Cannot update agent uptime statistics, resources locked";

const char* ReadFailureText(int result) {
  switch (result) {
    case IStatisticsDatabase::kReadLocked:
      return kUptimeLockedText;
    case IStatisticsDatabase::kReadFailed:
      return "Cannot update agent uptime statistics, failed to read database";
    case IStatisticsDatabase::kReadDamaged:
      return "Cannot update agent uptime statistics, index file or data file damaged";
    default:
      return "Unable to update agent uptime statistics";
  }
}

// Calls visit for every agent of every active object whose own lock (reader, 9000 ms) is had,
// with that lock held. REQUIRES: the objects lock is held.
template <typename TVisit>
void ForEachAgentOfActiveObjects(TTavrixCore& core, TVisit&& visit) {
  for (int n = 0; n < core.GetModel().GetObjectStore().GetObjectCount(); ++n) {
    TTavrixObject* object = core.GetModel().GetObjectStore().GetObject(n);
    if (!object->IsActive()) continue;
    TReadGuard own(object->GetLock());
    if (!own.Lock(TTavrixCore::kLockTimeoutMs)) continue;
    for (int i = 0; i < object->GetAgentCount(); ++i) visit(object->GetAgent(i));
  }
}

// Periods are 32-bit times in the model; anything outside is clamped.
uint32_t ToModelTime(int64_t time) {
  if (time < 0) return 0;
  if (time > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(time);
}

}  // namespace

TReportRuns::TReportRuns(TTavrixCore& core, TCoreFactory& factory, TListLocks::TSet& locks,
                         TThreadRegistry& threads)
    : m_core(core), m_factory(factory), m_listLocks(locks), m_threads(threads) {}

void TReportRuns::GenerateReport(uint32_t reportId, const TReportRunSettings& settings,
                                 std::optional<int64_t> reportTime) {
  // Checked and registered in one step: a second request of the same requester finds this run
  // even while the first one is still being prepared.
  TRefPtr<TReportRun> run = m_runs.Add(settings.requester, 0);
  if (!run) return;
  bool started = false;
  try {
    TThreadRegistry::TTicket ticket = m_threads.Enter();
    std::unique_ptr<IReportThread> thread;
    if (ticket) thread = m_factory.CreateReportThread(m_core);
    if (thread) {
      TReportRunSettings runSettings = settings;
      TString trimmed = settings.requester;
      trimmed.Trim();
      const bool byOperator =
          !trimmed.IsEmpty() && trimmed != TReportRunSettings::kSystemRequester;
      TString text;
      if (m_core.GetWebServerSlot().GetTemplateText(
              byOperator ? kOperatorReportTemplate : kFinishedReportTemplate, text)) {
        runSettings.templateText = text;
      }
      thread->SetSettings(runSettings);

      TRefPtr<TReport> copy;
      {
        TListLocks reports(m_listLocks, {{TListLocks::kReports, TListLocks::kRead}});
        reports.Lock(TReadWriteLock::kInfinite);
        if (TRefPtr<TReport> report = m_core.GetModel().GetReportStore().FindReport(reportId)) {
          copy = report->Clone(true);
        }
      }
      if (copy) {
        TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
        if (objects.Lock(TTavrixCore::kLockTimeoutMs)) LabelInputs(m_core, *copy);
      }
      thread->SetReport(copy, reportTime ? *reportTime : m_core.NowSeconds());

      run->SetId(++m_runCount);
      run->SetExport(settings.exportData);
      thread->SetRun(run);
      thread->SetTicket(std::move(ticket));
      thread->SetAutoDelete(true);
      if (thread->Start() == 0) {
        (void)thread.release();  // deletes itself when it ends
        started = true;
      }
    }
  } catch (const std::exception&) {
    // The suspended thread went with its unique_ptr; the run is taken back below.
  }
  if (!started) m_runs.Remove(*run);
}

bool TReportRuns::CancelReportRun(const TString& name) {
  TRefPtr<TReportRun> run = m_runs.Find(name);
  if (!run) return false;
  run->Cancel();
  return true;
}

bool TReportRuns::StartUptimeRefresh(int64_t periodStart, int64_t periodEnd) {
  auto ticket = std::make_shared<TThreadRegistry::TTicket>(m_threads.Enter());
  if (!*ticket) return false;
  auto* thread = new platform::Thread("uptime refresh", [this, ticket, periodStart, periodEnd] {
    RefreshUptimeStatistics(periodStart, periodEnd);
    ticket->Release();
  });
  thread->SetAutoDelete(true);
  if (thread->Start() != 0) {
    delete thread;
    return false;
  }
  return true;
}

void TReportRuns::RefreshUptimeStatistics(int64_t periodStart, int64_t periodEnd) {
  try {
    const uint32_t from = ToModelTime(periodStart);
    const uint32_t to = ToModelTime(periodEnd);
    // The status series of every active agent, in model order, and the agents by id.
    TPtrArray<IStatisticsDatabase::TRangeRequest> ranges;
    std::unordered_map<uint32_t, TRefPtr<TTavrixPlugin>> agentOf;
    {
      TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
      if (!objects.Lock(TTavrixCore::kLockTimeoutMs)) {
        m_core.LogSystemMessage(kUptimeLockedText, 0);
        return;
      }
      // An object or agent whose lock is not had keeps its summaries until the next refresh.
      ForEachAgentOfActiveObjects(m_core, [&](TTavrixPlugin* found) {
        TRefPtr<TTavrixPlugin> agent(found);
        TWriteGuard agentLock(agent->GetLock());
        if (!agentLock.Lock(TTavrixCore::kLockTimeoutMs)) return;
        agent->SetUptimeStatistics(TTavrixPlugin::TUptimeStatistics());
        if (!agent->IsActive()) return;
        IStatisticsDatabase::TRangeRequest range;
        range.agentId = agent->GetId();
        range.parameterType = IStatisticsDatabase::kStatusType;
        range.periodStart = periodStart;
        range.periodEnd = periodEnd;
        ranges.Add(range);
        agentOf.emplace(range.agentId, agent);
      });
    }

    IStatisticsDatabase* database = m_core.GetStatisticsDatabase();
    if (database == nullptr) {
      m_core.LogSystemMessage(ReadFailureText(-1), 0);
      return;
    }

    // One record per agent with samples, in the order the database first delivered them.
    std::vector<TRefPtr<TReportAvailability>> results;
    std::unordered_map<uint32_t, TReportAvailability*> resultOf;
    const int result = database->ReadRange(
        ranges, [&](uint32_t agentId, const TStatSample* samples, int count) {
          TReportAvailability*& record = resultOf[agentId];
          if (record == nullptr) {
            results.push_back(MakeRef<TReportAvailability>(agentId));
            record = results.back().Get();
          }
          for (int i = 0; i < count; ++i) record->AddSample(samples[i]);
        });
    if (result != IStatisticsDatabase::kReadOk) {
      m_core.LogSystemMessage(ReadFailureText(result), 0);
      return;
    }

    for (const TRefPtr<TReportAvailability>& record : results) {
      const auto found = agentOf.find(record->GetAgentId());
      if (found == agentOf.end()) continue;
      TString uptimeText, downtimeText, unknownText;
      record->FormatUptimeSummary(uptimeText, downtimeText, unknownText, from, to);
      TTavrixPlugin::TUptimeStatistics uptime;
      bool anyShare = false;
      for (int i = 0; i < TReportAvailability::kShareCount; ++i) {
        uptime.values[i] = record->GetShare(i);
        anyShare = anyShare || uptime.values[i] != 0.0f;
      }
      if (!anyShare) continue;
      uptime.periodStart = record->GetPeriodStart();
      uptime.periodEnd = record->GetPeriodEnd();
      // The pages read the summary under the agent's lock.
      TTavrixPlugin& agent = *found->second;
      TWriteGuard agentLock(agent.GetLock());
      if (agentLock.Lock(TTavrixCore::kLockTimeoutMs)) agent.SetUptimeStatistics(uptime);
    }
  } catch (...) {
    m_core.GetSystemLog().LogCaughtException("the uptime refresh");
    m_core.LogSystemMessage("Unknown error while updating agent uptime statistics", 0);
  }
}

int TReportRuns::UpdateAgentUptime(int64_t periodStart, int64_t periodEnd) {
  RefreshUptimeStatistics(periodStart, periodEnd);
  // Counted afterwards: the refresh cleared every summary of these agents first, so the ones
  // with a share are the ones it updated.
  int updated = 0;
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(TTavrixCore::kLockTimeoutMs)) return 0;
  ForEachAgentOfActiveObjects(m_core, [&](TTavrixPlugin* agent) {
    TReadGuard agentLock(agent->GetLock());
    if (!agentLock.Lock(TTavrixCore::kLockTimeoutMs) || !agent->IsActive()) return;
    const TTavrixPlugin::TUptimeStatistics& uptime = agent->GetUptimeStatistics();
    bool any = false;
    for (float value : uptime.values) any = any || value != 0.0f;
    if (any) ++updated;
  });
  return updated;
}

}  // namespace ov
