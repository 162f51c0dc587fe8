#include "core/TCoreStatisticsContext.h"

#include <utility>

#include "core/ActionJobQueue.h"
#include "core/TCoreFactory.h"
#include "core/IScheduler.h"
#include "core/TModel.h"
#include "core/TReportRunSettings.h"
#include "core/TTavrixCore.h"
#include "model/TActionJob.h"

namespace ov {

void TCoreStatisticsContext::LogSystemMessage(const TString& text, uint32_t operatorGroupId) {
  m_core.LogSystemMessage(text, operatorGroupId);
}

void TCoreStatisticsContext::LogCaughtException(const char* where) {
  m_core.GetSystemLog().LogCaughtException(where);
}

void TCoreStatisticsContext::MailSystemAdministrators(const TString& subject,
                                                      const TString& text) {
  m_core.MailSystemAdministrators(subject, text);
}

bool TCoreStatisticsContext::IsRunning() const { return m_core.IsRunning(); }

int64_t TCoreStatisticsContext::NowSeconds() const { return m_core.NowSeconds(); }

bool TCoreStatisticsContext::IsTestingDisabled() const { return m_core.IsTestingDisabled(); }

bool TCoreStatisticsContext::AreActionsDisabled() const { return m_core.AreActionsDisabled(); }

bool TCoreStatisticsContext::IsStatisticsDisabled() const {
  return m_core.IsStatisticsDisabled();
}

const TLanguage& TCoreStatisticsContext::GetLanguage() const { return m_core.GetLanguage(); }

const TProgramSettings& TCoreStatisticsContext::GetProgramSettings() const {
  return m_core.GetProgramSettings();
}

TString TCoreStatisticsContext::MakeRootPath(const char* name) const {
  return m_core.MakeRootPath(name);
}

TString TCoreStatisticsContext::GetStatisticsFolder() const {
  return m_core.GetStatisticsFolder();
}

platform::FileSystem& TCoreStatisticsContext::GetFileSystem() {
  return m_core.GetFactory().GetFileSystem();
}

bool TCoreStatisticsContext::GetFreeDiskSpace(uint64_t& bytesFree) const {
  return m_core.GetFreeDiskSpace(bytesFree);
}

IStatisticsDatabase* TCoreStatisticsContext::GetStatisticsDatabase() const {
  return m_core.GetStatisticsDatabase();
}

IPerfDataReader* TCoreStatisticsContext::GetPerfDataReader() const {
  return m_core.GetPerfDataReader();
}

IBitmapFont* TCoreStatisticsContext::GetBitmapFont() const { return m_core.GetBitmapFont(); }

IActionJobBuilder* TCoreStatisticsContext::GetActionJobBuilder() {
  return m_core.GetFactory().GetActionJobBuilder();
}

void TCoreStatisticsContext::QueueActionJob(std::unique_ptr<TActionJob> job) {
  HandToActionThread(m_core.GetActionThread(), std::move(job),
                     [this](const TString& line) { m_core.LogSystemMessage(line, 0); });
}

void TCoreStatisticsContext::AddUserPage(const TString& text, const TString& page,
                                         const TString& operatorName, const TString& title) {
  m_core.GetWebServerSlot().AddUserPage(text, page, operatorName, title);
}

bool TCoreStatisticsContext::StoreUserFile(const TString& path,
                                           const std::vector<uint8_t>& data) {
  return m_core.GetWebServerSlot().StoreUserFile(path, data);
}

bool TCoreStatisticsContext::PublishDiskFile(const TString& webPath, const TString& diskPath) {
  return m_core.GetWebServerSlot().PublishDiskFile(webPath, diskPath);
}

void TCoreStatisticsContext::RenderTemplate(const TString& text, const TTemplateParams& params,
                                            TString& output) {
  m_core.GetWebServerSlot().RenderTemplate(text, params, output);
}

TReportRunList& TCoreStatisticsContext::GetReportRuns() {
  return m_core.GetReportRuns().GetRunList();
}

TListLocks::TSet& TCoreStatisticsContext::GetListLocks() { return m_core.GetListLocks(); }

bool TCoreStatisticsContext::RequeueScheduledReport(uint32_t reportId,
                                                    const TReportRunSettings& settings) {
  IScheduler* scheduler = m_core.GetScheduler();
  if (scheduler == nullptr) return false;
  TListLocks locks(m_core.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
  if (!locks.Lock(kLockTimeoutMs)) return false;
  scheduler->QueueReportRun(reportId, settings.users, settings.copyFolder, settings.ftpHost,
                            settings.ftpUser, settings.ftpPassword, settings.ftpPort);
  return true;
}

TRefPtr<TTavrixPlugin> TCoreStatisticsContext::FindPlugin(uint32_t agentId) {
  return m_core.GetModel().GetObjectStore().FindPlugin(agentId);
}

TTavrixObject* TCoreStatisticsContext::FindObject(uint32_t id) const {
  return m_core.GetModel().GetObjectStore().FindObject(id);
}

TRefPtr<TNetwork> TCoreStatisticsContext::FindNetwork(uint32_t id) const {
  return m_core.FindNetwork(id);
}

TRefPtr<TReportTemplate> TCoreStatisticsContext::FindReportTemplate(uint32_t id) const {
  return m_core.GetModel().GetReportStore().FindReportTemplate(id);
}

const TReportColorScheme* TCoreStatisticsContext::FindReportColorScheme(uint32_t id) const {
  return TReportStore::FindReportColorScheme(id);
}

}  // namespace ov
