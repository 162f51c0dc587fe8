#include "core/TCoreLog.h"

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TSemaphoreGuard.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixLogODBC.h"
#include "core/TTavrixSyslogClient.h"
#include "foundation/CaughtException.h"

namespace ov {

namespace {

constexpr std::chrono::milliseconds kSyslogServerStopWait(10000);

}  // namespace

TCoreLog::TCoreLog(TTavrixCore& core, TCoreFactory& factory, const TString& logsFolder)
    : m_core(core), m_factory(factory), m_log(logsFolder) {}

void TCoreLog::CreateDestinations() {
  m_eventLog = m_factory.CreateEventLog(m_core);
  m_odbcLog = m_factory.CreateOdbcLog(m_core);
  m_syslogClient = m_factory.CreateSyslogClient(m_core);
  m_log.AttachEventLog(m_eventLog.get());
  m_log.AttachOdbcLog(m_odbcLog.get());
  m_log.AttachSyslog(m_syslogClient.get());
}

void TCoreLog::LogSystemMessageOnce(const TString& key, const TString& text) {
  {
    std::lock_guard<std::mutex> hold(m_logOnceMutex);
    if (!m_loggedOnce.insert(key.Str()).second) return;
  }
  LogSystemMessage(text, 0);
}

void TCoreLog::LogSystemMessage(const TString& text, uint32_t operatorGroupId) {
  m_log.LogSystemMessage(text, static_cast<int32_t>(operatorGroupId));
  if (m_logObserver) {
    TSemaphoreGuard hold(m_log.GetSemaphore());
    try {
      m_logObserver(text, operatorGroupId);
    } catch (...) {
      // Past the observer, which just failed, and once the semaphore is free again.
      const TString line = DescribeCaughtException("the log observer");
      hold.Release();
      m_log.LogSystemMessage(line, 0);
    }
  }
}

void TCoreLog::LogCaughtException(const char* where) {
  ov::LogCaughtException(where, [this](const TString& line) { LogSystemMessage(line, 0); });
}

void TCoreLog::LogAgentMessage(const TLogFanOut::TAgentSource& source, const TString& text) {
  m_log.LogAgentMessage(source, text);
}

void TCoreLog::SetLogObserver(std::function<void(const TString&, uint32_t)> observer) {
  m_logObserver = std::move(observer);
}

void TCoreLog::GetLogEntries(TXmlSystemLog::TEntryList& list, uint32_t operatorId,
                             int32_t kind) {
  // Lock order: operator groups (reader), then the log semaphore and the XML log's lock;
  // 9000 ms each, nothing appended when one is not had.
  TListLocks groups(m_core.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(TTavrixCore::kLockTimeoutMs)) return;
  // The ids of the groups whose members include the operator, in list order.
  TPtrArray<uint32_t> ids;
  m_core.GetModel().GetOperatorStore().GetOperatorGroupIdsOfOperator(ids, operatorId);
  std::vector<int32_t> groupIds;
  for (uint32_t id : ids) groupIds.push_back(static_cast<int32_t>(id));
  m_log.CopyRecentEntries(&list, static_cast<int32_t>(operatorId), groupIds, kind);
}

bool TCoreLog::PrepareOdbcLog() {
  TString failure;
  if (m_log.PrepareOdbcLog(failure)) return true;
  LogSystemMessage(failure, 0);
  return false;
}

TTavrixLogODBC* TCoreLog::GetOdbcLog() { return dynamic_cast<TTavrixLogODBC*>(m_odbcLog.get()); }

TTavrixSyslogClient* TCoreLog::GetSyslogClient() {
  return dynamic_cast<TTavrixSyslogClient*>(m_syslogClient.get());
}

void TCoreLog::StopSyslogServer() {
  m_syslogServer->SignalStop();
  // Deleting the thread object joins a thread that took longer than this.
  m_syslogServer->Join(kSyslogServerStopWait);
  m_syslogServer.reset();
}

void TCoreLog::UpdateSyslogServer() {
  TProgramSettings& settings = m_core.GetProgramSettings();
  if (settings.IsSyslogServerOn() && settings.GetSyslogServerPort() == 0) {
    // Port 0 would bind a port nobody chose (an empty field is stored as 0): the receiver
    // stays shut and its switch goes off.
    settings.SetSyslogServerOn(false);
    LogSystemMessage("Can not start syslog server, invalid port 0", 0);
  }
  std::lock_guard<std::mutex> hold(m_syslogServerMutex);
  if (!settings.IsSyslogServerOn()) {
    if (m_syslogServer) StopSyslogServer();
    return;
  }
  if (settings.GetSyslogServerPort() == 0) {
    if (m_syslogServer) StopSyslogServer();
    return;
  }
  if (m_syslogServer && m_syslogServer->GetPort() != settings.GetSyslogServerPort()) {
    StopSyslogServer();
  }
  bool created = false;
  if (!m_syslogServer) {
    m_syslogServer = m_factory.CreateSyslogServer(m_core);
    if (!m_syslogServer) return;  // no syslog server in this build
    created = true;
  }
  // A kept thread gets the settings too, so a changed time-to-live reaches it.
  m_syslogServer->SetPort(settings.GetSyslogServerPort());
  m_syslogServer->SetTimeToLive(settings.GetSyslogServerTimeToLive());
  if (created) ResumeThread(m_syslogServer.get(), "syslog server");
}

bool TCoreLog::EndSyslogServer(const std::function<void(platform::Thread&)>& wait) {
  std::lock_guard<std::mutex> hold(m_syslogServerMutex);
  if (!m_syslogServer) return false;
  m_syslogServer->SignalStop();
  wait(*m_syslogServer);
  m_syslogServer.reset();
  return true;
}

bool TCoreLog::ReadSyslogMessages(
    TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages, int maximum) {
  std::lock_guard<std::mutex> hold(m_syslogServerMutex);
  if (!m_syslogServer) return false;
  return m_syslogServer->ReadMessages(messages, maximum);
}

bool TCoreLog::TakeSyslogMessages(
    const TString& selection, const TString& sender,
    TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages) {
  std::lock_guard<std::mutex> hold(m_syslogServerMutex);
  if (!m_syslogServer) return false;
  return m_syslogServer->TakeMessages(selection, sender, messages);
}

void TCoreLog::ResumeThread(platform::Thread* thread, const char* name) {
  // A thread started before (a shutdown after a failed start resumes them all) runs already.
  if (thread == nullptr || thread->IsStarted()) return;
  const int error = thread->Resume();
  if (error != 0) {
    LogSystemMessage(TString::Formatted("Failed to start %s thread - %s", name, std::strerror(error)),
                     0);
  }
}

}  // namespace ov
