// The refresh of the agents' uptime statistics from their stored status samples.
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TReportAvailability.h"

namespace ov {

namespace {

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

// Periods are 32-bit times in the model; anything outside is clamped.
uint32_t ToModelTime(int64_t time) {
  if (time < 0) return 0;
  if (time > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(time);
}

}  // namespace

bool TTavrixCore::StartUptimeRefresh(int64_t periodStart, int64_t periodEnd) {
  auto ticket = std::make_shared<TThreadRegistry::TTicket>(RegisterThread());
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

void TTavrixCore::RefreshUptimeStatistics(int64_t periodStart, int64_t periodEnd) {
  try {
    const uint32_t from = ToModelTime(periodStart);
    const uint32_t to = ToModelTime(periodEnd);
    // The status series of every active agent, in model order, and the agents by id.
    TPtrArray<IStatisticsDatabase::TRangeRequest> ranges;
    std::unordered_map<uint32_t, TRefPtr<TTavrixPlugin>> agentOf;
    {
      TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
      if (!objects.Lock(kLockTimeoutMs)) {
        LogSystemMessage(kUptimeLockedText, 0);
        return;
      }
      for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
        if (!object->IsActive()) continue;
        // An object or agent whose lock is not had keeps its summaries until the next refresh.
        TReadGuard own(object->GetLock());
        if (!own.Lock(kLockTimeoutMs)) continue;
        for (int i = 0; i < object->GetAgentCount(); ++i) {
          TRefPtr<TTavrixPlugin> agent(object->GetAgent(i));
          TWriteGuard agentLock(agent->GetLock());
          if (!agentLock.Lock(kLockTimeoutMs)) continue;
          agent->SetUptimeStatistics(TTavrixPlugin::TUptimeStatistics());
          if (!agent->IsActive()) continue;
          IStatisticsDatabase::TRangeRequest range;
          range.agentId = agent->GetId();
          range.parameterType = IStatisticsDatabase::kStatusType;
          range.periodStart = periodStart;
          range.periodEnd = periodEnd;
          ranges.Add(range);
          agentOf.emplace(range.agentId, agent);
        }
      }
    }

    IStatisticsDatabase* database = m_statisticsDatabase.get();
    if (database == nullptr) {
      LogSystemMessage(ReadFailureText(-1), 0);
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
      LogSystemMessage(ReadFailureText(result), 0);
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
      if (agentLock.Lock(kLockTimeoutMs)) agent.SetUptimeStatistics(uptime);
    }
  } catch (...) {
    LogCaughtException("the uptime refresh");
    LogSystemMessage("Unknown error while updating agent uptime statistics", 0);
  }
}

}  // namespace ov
