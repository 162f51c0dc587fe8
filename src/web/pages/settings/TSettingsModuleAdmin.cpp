// The settings module's operations of the administration, the task lists, the small pages
// and the log search: each reaches the manager through the administration context or the
// page context, and the task lists through the task manager src/app handed in.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "actions/TTaskManager.h"
#include "core/IAdminContext.h"
#include "core/IOperatorModule.h"
#include "core/ISetupGuide.h"
#include "core/IStatisticsDatabase.h"
#include "core/TInitSettings.h"
#include "core/TLogFanOut.h"
#include "core/TModel.h"
#include "core/TSemaphoreGuard.h"
#include "foundation/TPropertyRecord.h"
#include "web/PageUtil.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {

namespace {

// The answers while src/app has not handed in the administration context or the task
// manager (a module made for other pages' tests).
constexpr const char* kAdminMissing = "The administration functions are not available";
constexpr const char* kTaskListDeleted = "The tasklist has been deleted";
constexpr const char* kTaskManagerMissing = "The task lists are not available";

}  // namespace

void TSettingsModule::SetAdministration(IAdminContext* admin) { m_admin = admin; }
void TSettingsModule::SetTaskManager(TTaskManager* taskManager) { m_taskManager = taskManager; }

bool TSettingsModule::SetAdminSwitches(bool toggleTests, bool toggleActions, bool rebuildStatistics,
                                       bool toggleStatistics, TString& error) {
  if (m_admin == nullptr) {
    error = kAdminMissing;
    return true;
  }
  if (toggleTests) m_admin->SwitchTesting(!m_context.IsTestingDisabled());
  if (toggleActions) m_admin->SwitchActions(!m_context.AreActionsDisabled());
  if (toggleStatistics) m_admin->SwitchStatistics(!m_context.IsStatisticsDisabled());
  if (rebuildStatistics) {
    // The rebuild reads every data file anew: nothing may test, act or store meanwhile. What
    // the administrator had switched off stays off afterwards.
    const bool actionsOff = m_context.AreActionsDisabled();
    const bool testingOff = m_context.IsTestingDisabled();
    const bool statisticsOff = m_context.IsStatisticsDisabled();
    if (!actionsOff) m_admin->SwitchActions(true);
    if (!testingOff) m_admin->SwitchTesting(true);
    if (!statisticsOff) m_admin->SwitchStatistics(true);
    if (IStatisticsDatabase* database = m_admin->GetStatisticsDatabase()) {
      try {
        database->ReloadAndRecreate();
      } catch (const std::exception& e) {
        // The database logs its own failures; the switches must come back all the same.
        m_context.GetLog().LogSystemMessage(
            TString::Formatted("Statistics rebuild failed: %s", e.what()).CStr(), 0);
      }
    }
    if (!actionsOff) m_admin->SwitchActions(false);
    if (!testingOff) m_admin->SwitchTesting(false);
    if (!statisticsOff) m_admin->SwitchStatistics(false);
  }
  return true;
}

bool TSettingsModule::GetAdminStatus(TNameValueList& result, TString&) {
  const IStatisticsDatabase* database =
      m_admin != nullptr ? m_admin->GetStatisticsDatabase() : nullptr;
  result.AddPair("tests_disabled", m_context.IsTestingDisabled() ? 1 : 0);
  result.AddPair("actions_disabled", m_context.AreActionsDisabled() ? 1 : 0);
  result.AddPair("stat_disabled", m_context.IsStatisticsDisabled() ? 1 : 0);
  result.AddPair("is_rebuilding", database != nullptr && database->IsRebuilding() ? 1 : 0);
  return true;
}

bool TSettingsModule::RequestShutdown(TString& error) {
  if (m_admin == nullptr) {
    error = kAdminMissing;
    return false;
  }
  return m_admin->AdminShutdown(true);
}

bool TSettingsModule::CheckForNewVersion(TVersionAnswer& answer, TString& error) {
  answer.updateHost = m_context.GetInitSettings().GetUpdateHost();
  if (m_admin == nullptr) {
    error = kAdminMissing;
    answer.failed = true;
    return false;
  }
  answer.failed = true;
  answer.newer = m_admin->CheckForNewVersion(answer.message, answer.note, answer.downloadLink,
                                             answer.releaseNoteLink, answer.failed);
  return true;
}

bool TSettingsModule::RunCommandLine(const TString& commandLine, const TString& login,
                                     TCLCmd::TResultLines& lines, TString& error) {
  if (m_admin == nullptr) {
    error = kAdminMissing;
    return false;
  }
  m_admin->RunCommandLine(commandLine, login, lines);
  return true;
}

bool TSettingsModule::SelectSetupGuide(int index, bool resetSteps) {
  ISetupGuide* guide = m_admin != nullptr ? m_admin->GetSetupGuide() : nullptr;
  return guide != nullptr && guide->SelectGuide(index, resetSteps);
}

bool TSettingsModule::SwitchOffSetupGuide(const TString& login) {
  IOperatorModule* operators = m_context.GetOperatorModule();
  return operators != nullptr && operators->CloseSetupGuide(login);
}

bool TSettingsModule::SearchLog(const TLogQuery& query, TXmlSystemLog::TEntryList& matches,
                                TString& error) {
  TXmlSystemLog::TSearchScope scope;
  std::set<int32_t> ownObjects;
  if (query.ownObjectsOnly) {
    // Without his objects he finds nothing, never everything.
    if (!m_context.GetModel().GetObjectIdsOfOperator(query.login.CStr(), ownObjects)) {
      error = kLocked;
      return false;
    }
    scope.objectIds = &ownObjects;
  }
  const std::unique_ptr<TXmlSystemLog> reader = m_context.GetLog().GetXmlLog().MakeReader();
  if (!reader->SearchByObject(&matches, query.from.CStr(), query.to.CStr(), query.text.CStr(),
                              query.agentId, query.objectId, &scope)) {
    error = kLocked;
    return false;
  }
  return true;
}

// ---- Task lists ----

bool TSettingsModule::WithTaskManager(TString& error,
                                      const std::function<bool(TTaskManager&)>& use) {
  if (m_taskManager == nullptr) {
    error = kTaskManagerMissing;
    return false;
  }
  TSemaphoreGuard hold(m_taskManager->GetLock(), std::chrono::milliseconds(m_lockTimeoutMs));
  if (!hold.IsHeld()) {
    error = kLocked;
    return false;
  }
  return use(*m_taskManager);
}

bool TSettingsModule::GetTaskLists(TNameValueList& result, int sortColumn, TString& error) {
  std::vector<TPropertyRecord> records;
  {
    // The action-list lock first, as every operation that reads the lists with the task
    // manager's; the manager's own lock is a leaf.
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    const bool read = WithTaskManager(error, [&](TTaskManager& tasks) {
      for (int i = 0; i < tasks.GetLists().GetCount(); ++i) {
        const TRefPtr<TTaskList>& list = tasks.GetLists().GetAt(i);
        if (!list) continue;
        TPropertyRecord record;
        record.AddValue("tasklist_name", list->GetName());
        record.AddValue("tasklist_status", list->GetStateText());
        record.AddValue("tasklist_id", static_cast<int>(list->GetId()));
        records.push_back(std::move(record));
      }
      return true;
    });
    if (!read) return false;
  }
  const char* column = sortColumn == -1  ? ""
                       : sortColumn == 1 ? "tasklist_description"
                       : sortColumn == 2 ? "tasklist_status"
                                         : "tasklist_name";
  AddRecordsSorted(records, column, result);
  return true;
}

bool TSettingsModule::StoreTaskList(uint32_t taskListId, const TNameValueList& form,
                                    TString& error) {
  TString name = form.GetText("txtName");
  name.Trim();
  TString limit = form.GetText("txtTimeLimit");
  limit.Trim();
  const uint32_t flags = (form.FindNth("chkNotificationFin", 0) != nullptr ? 1u : 0u) |
                         (form.FindNth("chkNotificationExp", 0) != nullptr ? 2u : 0u);
  const bool stored = WithTaskManager(error, [&](TTaskManager& tasks) {
    TRefPtr<TTaskList> list;
    if (taskListId == 0) {
      // The list draws its id from the global counter.
      list = MakeRef<TTaskList>(tasks.Now());
      tasks.AddTaskList(list);
    } else {
      list = tasks.FindTaskList(taskListId);
      if (!list) {
        error = kTaskListDeleted;
        return false;
      }
    }
    list->SetName(name);
    list->SetTimeLimit(TNameValue("", limit).GetInt());
    list->SetFlags(flags);
    return true;
  });
  if (stored) m_context.SaveSettings(false);
  return stored;
}

bool TSettingsModule::GetTaskList(uint32_t taskListId, TNameValueList& result, TString& error) {
  return WithTaskManager(error, [&](TTaskManager& tasks) {
    const TRefPtr<TTaskList> list = tasks.FindTaskList(taskListId);
    if (!list) {
      error = kTaskListDeleted;
      return false;
    }
    result.AddPair("name", list->GetName());
    result.AddPair("status", list->GetStateText());
    result.AddPair("timelimit", list->GetTimeLimit());
    result.AddPair("flags", static_cast<int>(list->GetFlags()));
    result.AddPair("id", static_cast<int>(list->GetId()));
    return true;
  });
}

bool TSettingsModule::DeleteTaskList(uint32_t taskListId, TString& error) {
  const bool removed = WithTaskManager(error, [&](TTaskManager& tasks) {
    tasks.RemoveTaskList(taskListId);
    return true;
  });
  if (removed) m_context.SaveSettings(false);
  return removed;
}

bool TSettingsModule::GetTaskListTasks(uint32_t, TNameValueList&, TString&) { return true; }

}  // namespace ov
