// The manager's operations behind the command interface (TCLCmd).
#include <algorithm>
#include <string>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/FileNames.h"
#include "foundation/TReadGuard.h"

namespace ov {

TString TTavrixCore::FormatUptime(int64_t seconds) {
  const int64_t up = std::max<int64_t>(0, seconds);
  const int64_t days = up / 86400;
  return TString::Formatted("Uptime: %d days, %d hours, %d minutes", static_cast<int>(days),
                            static_cast<int>(up / 3600 - 24 * days),
                            static_cast<int>(up / 60 - 60 * (up / 3600)));
}

bool TTavrixCore::ReadSyslogMessages(
    TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages, int maximum) {
  std::lock_guard<std::mutex> hold(m_syslogServerMutex);
  if (!m_syslogServer) return false;
  return m_syslogServer->ReadMessages(messages, maximum);
}

bool TTavrixCore::TakeSyslogMessages(
    const TString& selection, const TString& sender,
    TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages) {
  std::lock_guard<std::mutex> hold(m_syslogServerMutex);
  if (!m_syslogServer) return false;
  return m_syslogServer->TakeMessages(selection, sender, messages);
}

bool TTavrixCore::ImportObjectsFromFile(const TString& fileName, TString& message) {
  // The name comes from an operator's command line: only a file of the root folder is read.
  const TString name = SafeBaseName(fileName.View());
  if (name.IsEmpty()) return false;
  std::vector<uint8_t> bytes;
  if (m_factory.GetFileSystem().ReadFile(MakeRootPath(name.CStr()).Str(), bytes)) return false;
  const std::string content(bytes.begin(), bytes.end());
  // The command imports what it can: lines with errors are reported, the good ones added.
  ImportObjects(content.c_str(), false, message);
  return true;
}

int TTavrixCore::UpdateAgentUptime(int64_t periodStart, int64_t periodEnd) {
  RefreshUptimeStatistics(periodStart, periodEnd);
  // Counted afterwards: the refresh cleared every summary of these agents first, so the ones
  // with a share are the ones it updated.
  int updated = 0;
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return 0;
  for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
    if (!object->IsActive()) continue;
    TReadGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    for (int i = 0; i < object->GetAgentCount(); ++i) {
      TTavrixPlugin* agent = object->GetAgent(i);
      TReadGuard agentLock(agent->GetLock());
      if (!agentLock.Lock(kLockTimeoutMs) || !agent->IsActive()) continue;
      const TTavrixPlugin::TUptimeStatistics& uptime = agent->GetUptimeStatistics();
      bool any = false;
      for (float value : uptime.values) any = any || value != 0.0f;
      if (any) ++updated;
    }
  }
  return updated;
}

}  // namespace ov
