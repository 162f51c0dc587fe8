// The settings module's operations on the scheduler's records: operator schedules with their
// blocks and rules, the scheduled events' list and the maintenance windows. Each takes the
// scheduler lock alone; the operator and object names the pages show are resolved before the
// lock is taken (operators and objects come first in the lock order), so no page holds the
// scheduler while it waits for another list.
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

#include "actions/TMaintenance.h"
#include "actions/TSchedule.h"
#include "actions/TScheduleBlock.h"
#include "actions/TScheduleRule.h"
#include "actions/TScheduledEvent.h"
#include "actions/TScheduler.h"
#include "core/IObjectModule.h"
#include "core/IOperatorModule.h"
#include "foundation/Escaping.h"
#include "foundation/TIdCounter.h"
#include "foundation/TPropertyRecord.h"
#include "web/ModuleLocks.h"
#include "web/PageUtil.h"
#include "web/TSortRow.h"
#include "web/FormFields.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {

namespace {

// Days from 1899-12-30 (the form dates' day 0) to 1970-01-01 (the day numbers of TTime).
constexpr int64_t kFormDayToLocalDay = 25569;

// The local time of a parsed form date and time. REQUIRES: `value` is valid.
TTime ToTime(const TCalendarDateTime& value) {
  const int second = value.GetSecondOfDay();
  return TTime::FromLocalDay(value.GetDays() - kFormDayToLocalDay, second / 3600,
                             (second / 60) % 60, second % 60);
}

TString Trimmed(const TNameValueList& form, const char* name) {
  TString value;
  form.GetTrimmedValue(name, &value);
  return value;
}

// The bitwise or of every value of the repeated parameter.
uint32_t OrOfAll(const TNameValueList& form, const char* name) {
  uint32_t flags = 0;
  for (int n = 0; const TNameValue* pair = form.FindNth(name, n); ++n) {
    flags |= static_cast<uint32_t>(pair->GetInt());
  }
  return flags;
}

// A time of day of a rule: only the hour and minute count (the date part is never read).
TTime RuleTime(std::string_view text) {
  const TCalendarDateTime parsed = ParseDateTime(std::nullopt, text);
  TTime time(0);
  const int second = parsed.GetSecondOfDay();
  time.SetDateTime(2000, 0, 0, second / 3600, (second / 60) % 60, 0);
  return time;
}

void CopyPairsInto(const TNameValueList& values, TPropertyRecord& record) {
  for (int i = 0; i < values.GetPairCount(); ++i) {
    record.AddValue(values.GetPair(i).GetName(), values.GetPair(i).GetValue());
  }
}

// The operator ids of every rule of the blocks, each once.
void CollectOperatorIds(const TScheduleBlock& block, std::vector<uint32_t>& ids) {
  for (int r = 0; r < block.GetRuleCount(); ++r) {
    for (const uint32_t id : block.GetRuleAt(r)->GetOperators()) ids.push_back(id);
  }
}

// The block of the schedule, or null with kBlockDeleted.
TRefPtr<TScheduleBlock> FindBlockOr(const TSchedule& schedule, uint32_t blockId, TString& error) {
  TRefPtr<TScheduleBlock> block = schedule.FindBlock(blockId);
  if (!block) error = TSettingsModule::kBlockDeleted;
  return block;
}

}  // namespace

bool TSettingsModule::LockScheduler(TListLocks& locks, TString& error) {
  if (m_scheduler == nullptr) {
    error = kSchedulerMissing;
    return false;
  }
  if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
  return true;
}

TSchedule* TSettingsModule::LockSchedule(TListLocks& locks, uint32_t scheduleId, TString& error) {
  if (!LockScheduler(locks, error)) return nullptr;
  TSchedule* schedule = m_scheduler->FindSchedule(scheduleId);
  if (schedule == nullptr) error = kScheduleDeleted;
  return schedule;
}

bool TSettingsModule::ResolveOperatorNames(const std::vector<uint32_t>& ids,
                                           TOperatorNames& names) {
  IOperatorModule* operators = m_context.GetOperatorModule();
  if (operators == nullptr) return false;
  std::unordered_set<uint32_t> seen;
  for (const uint32_t id : ids) {
    if (!seen.insert(id).second) continue;
    TPtrArray<uint32_t> one;
    one.Add(id);
    TPropertyRecord found;
    TString error;
    if (!operators->GetOperatorNames(one, found, error)) return false;
    if (found.GetChildCount() > 0) names[id] = found.GetChild(0)->GetText("username");
  }
  return true;
}

bool TSettingsModule::GetScheduleList(TNameValueList& result, int sortIndex, TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
    if (!LockScheduler(locks, error)) return false;
    const TTime now = GetCurrentTime();
    for (int i = 0; i < m_scheduler->GetScheduleCount(); ++i) {
      TNameValueList values;
      m_scheduler->GetScheduleAt(i)->FillTemplateValues(values, now);
      TPropertyRecord record;
      CopyPairsInto(values, record);
      records.push_back(std::move(record));
    }
  }
  const char* column = sortIndex == -1  ? ""
                       : sortIndex == 1 ? "activestartstring"
                       : sortIndex == 2 ? "description"
                                        : "name";
  AddRecordsSorted(records, column, result);
  return true;
}

bool TSettingsModule::GetEventList(TNameValueList& result, int sortIndex, TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
    if (!LockScheduler(locks, error)) return false;
    for (int i = 0; i < m_scheduler->GetEventCount(); ++i) {
      TNameValueList values;
      // No operator or report names: those modules come before the scheduler in the lock
      // order, and the list shows neither.
      m_scheduler->GetEventAt(i)->FillTemplateValues(values, nullptr, nullptr);
      TPropertyRecord record;
      CopyPairsInto(values, record);
      records.push_back(std::move(record));
    }
  }
  AddRecordsSorted(records, sortIndex == -1 ? "" : sortIndex == 1 ? "type" : "activestartstring",
                   result);
  return true;
}

bool TSettingsModule::GetSchedule(uint32_t scheduleId, TNameValueList& result, TString& error) {
  std::vector<uint32_t> operatorIds;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
    const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    for (int b = 0; b < schedule->GetBlockCount(); ++b) {
      CollectOperatorIds(*schedule->GetBlockAt(b), operatorIds);
    }
  }
  TOperatorNames names;
  const bool resolved = ResolveOperatorNames(operatorIds, names);
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
  const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
  if (schedule == nullptr) return false;
  schedule->FillTemplateValuesWithBlocks(result, GetCurrentTime(), resolved ? &names : nullptr);
  return true;
}

bool TSettingsModule::StoreSchedule(const TNameValueList& form, TString& error) {
  if (form.FindNth("scheduleid", 0) == nullptr) return false;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (!LockScheduler(locks, error)) return false;
    TSchedule* schedule =
        m_scheduler->FindSchedule(static_cast<uint32_t>(form.GetInt("scheduleid")));
    const bool created = schedule == nullptr;
    if (created) {
      TRefPtr<TSchedule> made = MakeRef<TSchedule>();
      made->SetId(GetIdCounter().NextId());
      made->SetType(TSchedule::kTypeOperators);
      m_scheduler->AddSchedule(made);
      schedule = made.Get();
    }
    const TString startDate = Trimmed(form, "txtActiveStart1");
    const TString startTime = Trimmed(form, "txtActiveStart2");
    const TString stopDate = Trimmed(form, "txtActiveStop1");
    const TString stopTime = Trimmed(form, "txtActiveStop2");
    const TCalendarDateTime start = ParseDateTime(startDate.View(), startTime.View());
    const TCalendarDateTime stop = ParseDateTime(stopDate.View(), stopTime.View());
    uint32_t flags = 0;
    if (start.IsValid()) {
      if (!startDate.IsEmpty()) flags |= TSchedule::kFlagStartDate;
      if (!startTime.IsEmpty()) flags |= TSchedule::kFlagStartTime;
      schedule->SetActiveFrom(ToTime(start));
    }
    if (stop.IsValid()) {
      if (!stopDate.IsEmpty()) flags |= TSchedule::kFlagEndDate;
      if (!stopTime.IsEmpty()) flags |= TSchedule::kFlagEndTime;
      schedule->SetActiveTo(ToTime(stop));
    }
    if (form.FindNth("chkExpire", 0) != nullptr) flags |= TSchedule::kFlagDeleteExpired;
    schedule->SetFlags(flags);
    schedule->SetName(Trimmed(form, "txtName"));
    schedule->SetDescription(Trimmed(form, "txtDescription"));
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::CheckScheduleLength(uint32_t scheduleId, const TString& startDate,
                                          const TString& stopDate, TString& error) {
  int32_t total = 0;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
    const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    if (stopDate.IsEmpty()) return true;
    total = schedule->GetBlockOffset(0);
  }
  const TCalendarDateTime start = ParseDateTime(startDate.View(), std::nullopt);
  const TCalendarDateTime stop = ParseDateTime(stopDate.View(), std::nullopt);
  const int64_t days =
      start.IsValid() && stop.IsValid() ? stop.GetDays() - start.GetDays() + 1 : 1;
  if (days < total) {
    error = TString::Formatted("Length of existing blocks (%d days) > new schedule length (%d days)",
                               static_cast<int>(total), static_cast<int>(days));
    return false;
  }
  return true;
}

bool TSettingsModule::CheckBlockLength(uint32_t scheduleId, uint32_t blockId, int length,
                                       TString& error) {
  if (length < 1) {
    error = "Block length must be > 0";
    return false;
  }
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
  const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
  if (schedule == nullptr) return false;
  if (schedule->IsRepeating()) return true;
  int64_t total = length;
  for (int b = 0; b < schedule->GetBlockCount(); ++b) {
    const TRefPtr<TScheduleBlock> block = schedule->GetBlockAt(b);
    if (block->GetId() != blockId) total += block->GetLength();
  }
  const int32_t period = schedule->GetPeriodDays();
  if (total > period) {
    error = TString::Formatted("Total block length can't exceed the length of the schedule (%d days)",
                               static_cast<int>(period));
    return false;
  }
  return true;
}

bool TSettingsModule::StoreBlock(uint32_t scheduleId, uint32_t blockId, int length,
                                 TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    TRefPtr<TScheduleBlock> block;
    if (blockId == 0) {
      block = MakeRef<TScheduleBlock>();
      block->SetId(GetIdCounter().NextId());
      schedule->AddBlock(block);
    } else {
      block = schedule->FindBlock(blockId);
      if (!block) {
        error = kBlockDeleted;
        return false;
      }
    }
    block->SetLength(length);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::StoreRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId,
                                const TNameValueList& form, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    const TRefPtr<TScheduleBlock> block = FindBlockOr(*schedule, blockId, error);
    if (!block) return false;
    TRefPtr<TScheduleRule> rule;
    if (ruleId == 0) {
      rule = MakeRef<TScheduleRule>();
      rule->SetId(GetIdCounter().NextId());
      block->AddRule(rule);
    } else {
      for (int r = 0; r < block->GetRuleCount() && !rule; ++r) {
        if (block->GetRuleAt(r)->GetId() == ruleId) rule = block->GetRuleAt(r);
      }
      if (!rule) {
        error = kRuleDeleted;
        return false;
      }
    }
    const auto setTime = [&](const char* name, bool from) {
      if (form.FindNth(name, 0) == nullptr) return;
      const TString text = Trimmed(form, name);
      if (text.IsEmpty()) {
        rule->SetTimeFrom(TTime(0));
        rule->SetTimeTo(TTime(0));
        rule->SetFlags(rule->GetFlags() & ~TScheduleRule::kFlagTimeWindow);
        return;
      }
      if (from) {
        rule->SetTimeFrom(RuleTime(text.View()));
        rule->SetFlags(rule->GetFlags() | TScheduleRule::kFlagTimeWindow);
      } else {
        rule->SetTimeTo(RuleTime(text.View()));
      }
    };
    setTime("txtTimeFrom", true);
    setTime("txtTimeTo", false);
    rule->SetDayFlags(OrOfAll(form, "chkDay"));
    rule->ClearOperators();
    for (int n = 0; const TNameValue* pair = form.FindNth("lstOperator", n); ++n) {
      rule->AddOperator(static_cast<uint32_t>(pair->GetInt()));
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::DeleteBlock(uint32_t scheduleId, uint32_t blockId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    schedule->RemoveBlock(blockId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::DeleteRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId,
                                 TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    const TRefPtr<TScheduleBlock> block = FindBlockOr(*schedule, blockId, error);
    if (!block) return false;
    block->RemoveRule(ruleId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::GetBlock(uint32_t scheduleId, uint32_t blockId, TNameValueList& result,
                               TString& error) {
  std::vector<uint32_t> operatorIds;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
    const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    const TRefPtr<TScheduleBlock> block = FindBlockOr(*schedule, blockId, error);
    if (!block) return false;
    CollectOperatorIds(*block, operatorIds);
  }
  TOperatorNames names;
  const bool resolved = ResolveOperatorNames(operatorIds, names);
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
  const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
  if (schedule == nullptr) return false;
  const TRefPtr<TScheduleBlock> block = FindBlockOr(*schedule, blockId, error);
  if (!block) return false;
  block->FillTemplateValues(result, scheduleId, schedule->GetActiveFrom(), schedule->IsRepeating(),
                            schedule->GetBlockOffset(blockId), schedule->GetBlockOffset(0),
                            GetCurrentTime(), resolved ? &names : nullptr);
  return true;
}

bool TSettingsModule::GetRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId,
                              TNameValueList& result, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
  const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
  if (schedule == nullptr) return false;
  const TRefPtr<TScheduleBlock> block = FindBlockOr(*schedule, blockId, error);
  if (!block) return false;
  for (int r = 0; r < block->GetRuleCount(); ++r) {
    if (block->GetRuleAt(r)->GetId() != ruleId) continue;
    block->GetRuleAt(r)->FillTemplateValues(result);
    return true;
  }
  error = kRuleDeleted;
  return false;
}

bool TSettingsModule::MoveBlock(uint32_t scheduleId, uint32_t blockId, bool towardsStart,
                                TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    schedule->MoveBlock(blockId, towardsStart);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::DeleteSchedule(uint32_t scheduleId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (!LockScheduler(locks, error)) return false;
    m_scheduler->RemoveSchedule(scheduleId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::CopySchedule(uint32_t scheduleId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    const TSchedule* schedule = LockSchedule(locks, scheduleId, error);
    if (schedule == nullptr) return false;
    m_scheduler->CopySchedule(*schedule);
  }
  m_context.SaveSettings(false);
  return true;
}

// ---- Maintenance windows ----

bool TSettingsModule::ResolveObjectNames(const std::vector<uint32_t>& ids,
                                         std::unordered_map<uint32_t, TString>& names) {
  IObjectModule* objects = m_context.GetObjectModule();
  if (objects == nullptr || ids.empty()) return objects != nullptr;
  TPtrArray<uint32_t> wanted;
  for (const uint32_t id : ids) wanted.Add(id);
  TPropertyRecordList records;
  TString error;
  if (!objects->GetObjectNamesById(wanted, records, error)) return false;
  for (int i = 0; i < records.GetCount(); ++i) {
    names[static_cast<uint32_t>(records.GetAt(i).GetInt("objectid"))] =
        records.GetAt(i).GetText("objectname");
  }
  return true;
}

bool TSettingsModule::FillMaintenanceRecords(uint32_t windowId, bool edit,
                                             std::vector<TPropertyRecord>& records,
                                             TString& error) {
  std::vector<uint32_t> objectIds;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
    if (!LockScheduler(locks, error)) return false;
    for (int i = 0; i < m_scheduler->GetMaintenanceCount(); ++i) {
      const TMaintenance* window = m_scheduler->GetMaintenanceAt(i);
      if (edit && window->GetId() != windowId) continue;
      for (const uint32_t id : window->GetObjects()) objectIds.push_back(id);
    }
  }
  std::unordered_map<uint32_t, TString> names;
  const bool resolved = ResolveObjectNames(objectIds, names);
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
  if (!LockScheduler(locks, error)) return false;
  const TTime now = GetCurrentTime();
  for (int i = 0; i < m_scheduler->GetMaintenanceCount(); ++i) {
    const TMaintenance* window = m_scheduler->GetMaintenanceAt(i);
    if (edit && window->GetId() != windowId) continue;
    TNameValueList values;
    if (edit) {
      window->FillEditTemplateValues(values, now, nullptr);
    } else {
      window->FillTemplateValues(values, now, nullptr);
    }
    // The names the window's own look-up would give: existing objects only, escaped.
    TString objectNames;
    if (resolved) {
      for (const uint32_t id : window->GetObjects()) {
        const auto found = names.find(id);
        if (found == names.end()) continue;
        if (!objectNames.IsEmpty()) objectNames += "<br>&nbsp;";
        objectNames += HtmlEscape(found->second.View());
      }
    }
    TPropertyRecord record;
    for (int p = 0; p < values.GetPairCount(); ++p) {
      const TNameValue& pair = values.GetPair(p);
      record.AddValue(pair.GetName(),
                      pair.GetName() == "objectnames" ? objectNames : pair.GetValue());
    }
    records.push_back(std::move(record));
  }
  if (edit && records.empty()) {
    error = kMaintenanceDeleted;
    return false;
  }
  return true;
}

bool TSettingsModule::GetMaintenanceList(TNameValueList& result, int sortIndex, TString& error) {
  std::vector<TPropertyRecord> records;
  if (!FillMaintenanceRecords(0, false, records, error)) return false;
  if (sortIndex == -1) {
    for (TPropertyRecord& record : records) result.GetRecords().AddTail(std::move(record));
    return true;
  }
  const char* column = sortIndex == 1   ? "starttimestring"
                       : sortIndex == 2 ? "downtime_total_m"
                       : sortIndex == 3 ? "objectnames"
                                        : "activestartstring";
  TPtrArray<TSortRow> rows;
  for (TPropertyRecord& record : records) {
    TSortRow row;
    row.numeric = sortIndex == 2;
    row.column = column;
    row.record = std::move(record);
    rows.Add(std::move(row));
  }
  SortRecordRows(rows, result);
  return true;
}

bool TSettingsModule::GetMaintenance(uint32_t windowId, TNameValueList& result, TString& error) {
  std::vector<TPropertyRecord> records;
  if (!FillMaintenanceRecords(windowId, true, records, error)) return false;
  for (int p = 0; p < records.front().GetPairCount(); ++p) {
    result.AddPair(records.front().GetPair(p).GetName(), records.front().GetPair(p).GetValue());
  }
  return true;
}

bool TSettingsModule::StoreMaintenance(const TNameValueList& form, bool repeating,
                                       const TPtrArray<uint32_t>* visibleObjects,
                                       TString& error) {
  if (form.FindNth("scheduleid", 0) == nullptr) return false;
  // With the own-objects right the form lists only the operator's objects: the window keeps
  // the others, and posted ids outside his objects are ignored.
  std::unordered_set<uint32_t> visible;
  const bool ownOnly = visibleObjects != nullptr;
  if (ownOnly) visible.insert(visibleObjects->begin(), visibleObjects->end());
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (!LockScheduler(locks, error)) return false;
    TMaintenance* window =
        m_scheduler->FindMaintenance(static_cast<uint32_t>(form.GetInt("scheduleid")));
    if (window == nullptr) {
      TRefPtr<TMaintenance> made = MakeRef<TMaintenance>(GetCurrentTime());
      made->SetId(GetIdCounter().NextId());
      m_scheduler->AddMaintenance(made);
      window = made.Get();
    }
    const TString time = Trimmed(form, "txtMainTime");
    uint32_t flags = 0;
    if (repeating) {
      flags = TMaintenance::kFlagRecurring;
      const TString validStart = Trimmed(form, "txtValidStart");
      const TCalendarDateTime start = ParseDateTime(validStart.View(), time.View());
      if (start.IsValid()) {
        if (!validStart.IsEmpty()) flags |= TMaintenance::kFlagStartDate;
        window->SetStartTime(ToTime(start));
      } else if (!time.IsEmpty()) {
        const TCalendarDateTime fallback = ParseDateTime("2000-01-01", time.View());
        if (fallback.IsValid()) window->SetStartTime(ToTime(fallback));
      }
      const TString validStop = Trimmed(form, "txtValidStop");
      const TCalendarDateTime stop = ParseDateTime(validStop.View(), std::nullopt);
      if (stop.IsValid()) {
        if (!validStop.IsEmpty()) flags |= TMaintenance::kFlagEndDate;
        window->SetEndTime(ToTime(stop));
      }
      window->SetDayFlags(OrOfAll(form, "chkDay"));
      if (form.FindNth("chkLastInMonth", 0) != nullptr) flags |= TMaintenance::kFlagLastDayOfMonth;
      window->SetEveryNthDay(Trimmed(form, "txtEveryNDay"));
      window->SetDaysOfMonth(Trimmed(form, "txtDayInMonth"));
      if (form.FindNth("chkExpireRepeating", 0) != nullptr) {
        flags |= TMaintenance::kFlagDeleteExpired;
      }
    } else {
      const TCalendarDateTime start =
          ParseDateTime(Trimmed(form, "txtMainDate").View(), time.View());
      if (start.IsValid()) {
        flags = TMaintenance::kFlagStartDate;
        window->SetStartTime(ToTime(start));
      }
      if (form.FindNth("chkExpireSingle", 0) != nullptr) flags |= TMaintenance::kFlagDeleteExpired;
    }
    std::vector<uint32_t> kept;
    if (ownOnly) {
      for (const uint32_t id : window->GetObjects()) {
        if (visible.count(id) == 0) kept.push_back(id);
      }
    }
    window->ClearObjects();
    for (const uint32_t id : kept) window->AddObject(id);
    for (int n = 0; const TNameValue* pair = form.FindNth("lstObjects", n); ++n) {
      const uint32_t id = static_cast<uint32_t>(pair->GetInt());
      if (ownOnly && visible.count(id) == 0) continue;
      window->AddObject(id);
    }
    window->SetDowntime(static_cast<uint32_t>(std::atoi(Trimmed(form, "txtDowntimeH").CStr())),
                        static_cast<uint32_t>(std::atoi(Trimmed(form, "txtDowntimeM").CStr())));
    window->SetFlags(flags);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::DeleteMaintenance(uint32_t windowId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (!LockScheduler(locks, error)) return false;
    m_scheduler->RemoveMaintenance(windowId);
  }
  m_context.SaveSettings(false);
  return true;
}

}  // namespace ov
