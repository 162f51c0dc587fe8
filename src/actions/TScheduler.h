// TScheduler: the manager's one container of operator schedules, scheduled events and
// maintenance windows, with the queue of report runs it starts. It answers the on-duty test
// and the maintenance flag, and its pass (Run, on the tick thread) runs due events, starts
// queued reports, drops expired records and switches objects in and out of maintenance.
// Owned by the manager; no lock of its own: every caller holds the manager's scheduler lock.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "actions/TMaintenance.h"
#include "actions/TReportRunRequest.h"
#include "actions/TSchedule.h"
#include "actions/TScheduledEvent.h"
#include "core/IScheduler.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "foundation/TTime.h"

namespace ov {

class TScheduleRule;

class TScheduler : public IScheduler {
 public:
  // The subject of scheduled mail and the machine name of scheduled Wake-on-LAN jobs.
  static constexpr const char* kSchedulerName = "OVT scheduler";

  TScheduler() = default;
  explicit TScheduler(IActionContext& context) : m_context(&context) {}

  // ---- IScheduler ----
  void SetContext(IActionContext* context) override { m_context = context; }
  void Run(const TPtrArray<TRefPtr<TTavrixObject>>& objects) override;
  bool IsObjectInMaintenance(const TTavrixObject& object) const override;
  bool IsOperatorOnDuty(std::uint32_t operatorId) const override;
  void LoadSchedule(TDataFile& file) override;
  void LoadEvent(TDataFile& file) override;
  void LoadMaintenance(TDataFile& file) override;
  bool Save(TDataFile& file) override;
  int GetEventCount() const override { return m_events.GetCount(); }
  std::uint32_t GetEventActionType(int index) const override;
  TString GetEventParam(int index, int param) const override;
  void ValidateReferences() override;
  void RemoveDeletedObjects(const TPtrArray<std::uint32_t>& validObjectIds) override;
  void RemoveDeletedOperators(const TPtrArray<std::uint32_t>& validOperatorIds) override;
  void RemoveGroupFromEvents(std::uint32_t groupId) override;
  void RemoveOperatorFromEvents(std::uint32_t operatorId) override;
  void QueueReportRun(std::uint32_t reportId, const TPtrArray<TString>& recipients,
                      const TString& outputDirectory, const TString& ftpHost,
                      const TString& ftpUser, const TString& ftpPassword,
                      std::uint16_t ftpPort) override;

  // ---- The container ----
  void AddSchedule(const TRefPtr<TSchedule>& schedule) { m_schedules.Add(schedule); }
  void AddEvent(const TRefPtr<TScheduledEvent>& event) { m_events.Add(event); }
  void AddMaintenance(const TRefPtr<TMaintenance>& window) { m_windows.Add(window); }
  // The first record with the id, or null; valid while the lock is held.
  TSchedule* FindSchedule(std::uint32_t id) const;
  TScheduledEvent* FindEvent(std::uint32_t id) const;
  TMaintenance* FindMaintenance(std::uint32_t id) const;
  int GetScheduleCount() const { return m_schedules.GetCount(); }
  // REQUIRES: 0 <= index < the count.
  TSchedule* GetScheduleAt(int index) const { return m_schedules.GetAt(index).Get(); }
  TScheduledEvent* GetEventAt(int index) const { return m_events.GetAt(index).Get(); }
  int GetMaintenanceCount() const { return m_windows.GetCount(); }
  TMaintenance* GetMaintenanceAt(int index) const { return m_windows.GetAt(index).Get(); }
  // Remove the first record with the id, keeping the order of the others.
  void RemoveSchedule(std::uint32_t id);
  void RemoveEvent(std::uint32_t id);
  void RemoveMaintenance(std::uint32_t id);
  // Appends a copy (new ids) named "Copy of <name>" and returns it.
  TSchedule* CopySchedule(const TSchedule& source);
  // The queued report runs, oldest first.
  const TPtrArray<TReportRunRequest>& GetReportQueue() const { return m_reportQueue; }

  // ---- Tests against a given time (the interface's versions read the manager's clock) ----
  bool IsOperatorOnDuty(std::uint32_t operatorId, const TTime& now) const;
  // Due in the minute of `now` (to the minute).
  static bool IsEventDue(const TScheduledEvent& event, const TTime& now);
  // In force at `now` (to the second).
  static bool IsMaintenanceActive(const TMaintenance& window, const TTime& now);

  // ---- Calendar tests; `now` is the day (and time) they look at ----
  static bool IsWeekdayInFlags(std::uint32_t flags, const TTime& now);
  // "1, 15,28": items read as decimals; an empty list never holds.
  static bool IsDayInList(int day, const TString& list);
  // "8:00,12:30": items without a colon are ignored; an empty list never holds.
  static bool IsTimeInList(int hour, int minute, const TString& list);
  // The start date and every Nth day after it; never before it, never for N read as 0.
  static bool IsEveryNthDay(const TTime& start, const TString& interval, const TTime& now);
  static bool IsRuleActiveNow(const TScheduleRule& rule, const TTime& now);
  // The previous week (kind 1, Monday to Sunday) or the previous month (any other kind) of
  // the day of `now`, as the uptime refresh of a scheduled event takes it.
  static void GetUptimePeriod(std::uint32_t kind, const TTime& now, TTime* start, TTime* end);

  // The wait for the operator and operator-group locks while recipients are collected; tests
  // shorten it.
  void SetLockTimeout(std::uint32_t milliseconds) { m_lockTimeoutMs = milliseconds; }
  // Starts the uptime refresh of a period in place of the manager's worker; tests watch the
  // periods with it.
  void SetUptimeRefresh(std::function<bool(std::int64_t, std::int64_t)> start) {
    m_uptimeRefresh = std::move(start);
  }

 private:
  TTime Now() const;
  // One event by its action type; throws what the call it makes throws.
  void Execute(const TScheduledEvent& event);
  // Entries of the wanted kind (mail 1, SMS 2, PageGate 11) of the operator, of the group's
  // other members and the extra entry, under the operator and operator-group locks; none
  // when a lock is not had.
  void CollectRecipients(std::uint32_t kind, const TString& operatorParam,
                         const TString& groupParam, const TString& extra,
                         TPtrArray<TString>& entries) const;
  void RunEvents();
  void StartQueuedReport();
  void RemoveExpiredSchedules(const TTime& now);
  void SwitchMaintenance(const TPtrArray<TRefPtr<TTavrixObject>>& objects, const TTime& now);

  IActionContext* m_context = nullptr;
  TPtrArray<TRefPtr<TSchedule>> m_schedules;
  TPtrArray<TRefPtr<TScheduledEvent>> m_events;
  TPtrArray<TRefPtr<TMaintenance>> m_windows;
  TPtrArray<TReportRunRequest> m_reportQueue;
  std::uint32_t m_lockTimeoutMs = 9000;
  std::function<bool(std::int64_t, std::int64_t)> m_uptimeRefresh;
};

}  // namespace ov
