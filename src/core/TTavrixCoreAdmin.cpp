// The manager's administration switches and the small operations that go with them.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/ActionJobQueue.h"
#include "core/IActionJobBuilder.h"
#include "core/TCoreFactory.h"
#include "core/TDependencyTree.h"
#include "core/TListLocks.h"
#include "core/TMailRecipient.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "platform/ComputerName.h"

namespace ov {

void TTavrixCore::DisableTesting() {
  LogSystemMessage("System administrator has disabled all testing", 0);
  m_testingDisabled.store(true);
}

void TTavrixCore::EnableTesting() {
  LogSystemMessage("System administrator has enabled all testing", 0);
  m_testingDisabled.store(false);
}

void TTavrixCore::DisableActions() {
  LogSystemMessage("System administrator has disabled all actions", 0);
  m_actionsDisabled.store(true);
}

void TTavrixCore::EnableActions() {
  LogSystemMessage("System administrator has enabled all actions", 0);
  m_actionsDisabled.store(false);
}

void TTavrixCore::DisableStatistics() {
  LogSystemMessage("System administrator disabled statistical data storage", 0);
  m_statisticsDisabled.store(true);
}

void TTavrixCore::EnableStatistics() {
  LogSystemMessage("System administrator enabled statistical data storage", 0);
  m_statisticsDisabled.store(false);
}

void TTavrixCore::FlushStatisticsNow() {
  if (m_statisticsThread) m_statisticsThread->ForceFlush();
}

void TTavrixCore::RemoveDuplicateStrings(TPtrArray<TString>& strings) {
  ov::RemoveDuplicateStrings(strings);
}

void TTavrixCore::MailSystemAdministrators(const TString& subject, const TString& text) {
  TPtrArray<TMailRecipient> recipients;
  {
    TListLocks operators(m_listLocks, {{TListLocks::kOperators, TListLocks::kRead}});
    operators.Lock(TReadWriteLock::kInfinite);
    for (int i = 0; i < m_model->GetOperatorStore().GetOperatorCount(); ++i) {
      const TOperator* op = m_model->GetOperatorStore().GetOperator(i);
      if ((op->GetRights() & TOperator::kRightSysadmin) == 0) continue;
      TMailRecipient recipient;
      recipient.SetName(op->GetUserName());
      TPtrArray<TString> addresses;
      op->GetEmail().MakeTokenList(&addresses, ",;");
      for (TString& address : addresses) {
        address.Trim();
        if (!address.IsEmpty()) recipient.AddAddress(address);
      }
      recipients.Add(recipient);
    }
  }
  if (IActionJobBuilder* jobs = m_factory.GetActionJobBuilder()) {
    HandToActionThread(m_actionThread.get(),
                       jobs->MakeOperatorMailJob(recipients, subject, text, 0),
                       [this](const TString& line) { LogSystemMessage(line, 0); });
  }
}

void TTavrixCore::ServiceProviderReport() {
  if (!m_initSettings.IsServiceProviderReportOn()) return;
  const int64_t now = NowSeconds();
  if (now - m_programSettings.GetLastServiceProviderReport() <= kServiceProviderReportInterval) {
    return;
  }
  m_programSettings.SetLastServiceProviderReport(now);

  const TString& recipientAddress = m_initSettings.GetServiceProviderRecipient();
  if (recipientAddress.IsEmpty()) {
    // Once a week rather than at every tick: the switch is on but nobody would get it.
    LogSystemMessage("Service provider report not sent, no recipient set in init.cfg", 0);
    return;
  }

  int objectCount = 0;
  int agentCount = 0;
  int operatorCount = 0;
  {
    // Readers without limit, in the global order.
    TListLocks lists(m_listLocks, {{TListLocks::kOperators, TListLocks::kRead},
                                   {TListLocks::kObjects, TListLocks::kRead},
                                   {TListLocks::kReports, TListLocks::kRead}});
    lists.Lock(TReadWriteLock::kInfinite);
    objectCount = m_model->GetObjectStore().GetObjectCount();
    for (int i = 0; i < objectCount; ++i) {
      TTavrixObject* object = m_model->GetObjectStore().GetObject(i);
      TReadGuard own(object->GetLock());
      if (own.Lock(kLockTimeoutMs)) agentCount += object->GetAgentCount();
    }
    operatorCount = m_model->GetOperatorStore().GetOperatorCount();
  }
  const uint32_t bytesPerHour =
      m_statisticsDatabase ? m_statisticsDatabase->GetBytesPerHour() : 0;
  const TString uptime = FormatUptime(now - m_startTime);
  std::string computer;
  if (platform::GetComputerName(computer) || computer.empty()) {
    computer = "Unable to get computer name";
  }
  const TString body = TString::Formatted(
      "Stats for this installation (%s)\nName %s\nContact person %s\nObjects %d\nAgents %d\n"
      "Operators %d\nRecord manager bytes per hour %d\nUptime %s\nEnd of transmission *blip*\n",
      computer.c_str(), m_programSettings.GetServiceProviderName().CStr(),
      m_programSettings.GetServiceProviderContact().CStr(), objectCount, agentCount, operatorCount,
      static_cast<int>(bytesPerHour), uptime.CStr());
  TPtrArray<TMailRecipient> recipients;
  recipients.Add(TMailRecipient("OVT - Service provider report", recipientAddress));
  if (IActionJobBuilder* jobs = m_factory.GetActionJobBuilder()) {
    HandToActionThread(m_actionThread.get(),
                       jobs->MakeOperatorMailJob(recipients, "Orvanta - Weekly report", body, 0),
                       [this](const TString& line) { LogSystemMessage(line, 0); });
  }
}

bool TTavrixCore::AdminShutdown(bool saveFirst) {
  if (saveFirst) {
    m_settingsFile.Flush();
    SaveSettings(true);
    FlushStatisticsNow();
    // Gives the statistics thread its chance to store before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
  }
  LogSystemMessage("System administrator initiated shutdown", 0);
  m_systemLog.FlushLog(true);
  if (m_service != nullptr) m_service->RequestStop();
  return true;
}

}  // namespace ov
