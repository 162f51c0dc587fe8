#include "testing/TFakePageContext.h"

#include <string>
#include <utility>

#include "core/TOperatorGroup.h"
#include "core/TReportRunSettings.h"
#include "foundation/TWriteGuard.h"

namespace ov {

TFakePageContext::TFakePageContext(const TString& logDirectory) : m_log(logDirectory) {}

uint32_t TFakePageContext::AddOperatorGroup(const char* name,
                                            std::initializer_list<uint32_t> members) {
  TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
  group->SetName(name);
  for (const uint32_t id : members) group->AddOperatorId(id);
  TWriteGuard groups(m_model.GetOperatorStore().GetOperatorGroupLock());
  if (!groups.Lock(TObjectStore::kLockTimeoutMs)) return 0;
  if (!m_model.GetOperatorStore().AddOperatorGroup(group.Get())) return 0;
  return group->GetId();
}

std::vector<std::string> TFakePageContext::GetLogLines() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_lines;
}

void TFakePageContext::Record(std::string line) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_lines.push_back(std::move(line));
}

bool TFakePageContext::ImportObjects(const char* text, bool allOrNothing, TString& result) {
  Record(std::string("ImportObjects ") + (allOrNothing ? "1 " : "0 ") + (text ? text : ""));
  result = TString();
  return false;
}

bool TFakePageContext::CancelAutoScan() {
  Record("CancelAutoScan");
  return false;
}

void TFakePageContext::GenerateReport(uint32_t reportId, const TReportRunSettings& settings) {
  Record("GenerateReport " + std::to_string(reportId) + " " + settings.requester.Str());
}

bool TFakePageContext::CancelReportRun(const TString& name) {
  Record("CancelReportRun " + name.Str());
  return false;
}

bool TFakePageContext::AcknowledgeAlarm(uint32_t objectId, uint32_t agentId,
                                        const TString& userName, const TString&, uint32_t,
                                        TString&) {
  Record("AcknowledgeAlarm " + std::to_string(objectId) + " " + std::to_string(agentId) + " " +
         std::string(userName.CStr()));
  return true;
}

TString TFakePageContext::BuildAcknowledgeText(TTavrixPlugin&, const TString& userName) {
  Record("BuildAcknowledgeText " + std::string(userName.CStr()));
  return TString();
}

bool TFakePageContext::SaveSettings(bool now) {
  if (now) {
    ++m_settingsWrites;
  } else {
    ++m_settingsMarks;
  }
  return true;
}

void TFakePageContext::UpdateSyslogServer() { Record("UpdateSyslogServer"); }
void TFakePageContext::UpdateXmlServer() { Record("UpdateXmlServer"); }

int64_t TFakePageContext::NowSeconds() const {
  return m_clock->SystemSeconds();
}

}  // namespace ov
