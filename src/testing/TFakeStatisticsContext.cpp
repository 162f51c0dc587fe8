#include "testing/TFakeStatisticsContext.h"

#include <algorithm>

#include "core/TNetwork.h"
#include "core/TReportStore.h"
#include "core/TTavrixPlugin.h"
#include "foundation/CaughtException.h"
#include "foundation/TTemplateParams.h"
#include "testing/TFakeAgentContext.h"
#include "model/TReportTemplate.h"

namespace ov {

TFakeStatisticsContext::TFakeStatisticsContext() = default;

bool TFakeStatisticsContext::LoadLanguage(const std::string& path) {
  return LoadTestLanguage(m_language, path);
}

std::vector<std::string> TFakeStatisticsContext::GetLogLines() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log;
}

int TFakeStatisticsContext::CountLogLine(const std::string& text) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return static_cast<int>(std::count(m_log.begin(), m_log.end(), text));
}

std::vector<std::string> TFakeStatisticsContext::GetMails() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_mails;
}

std::vector<std::string> TFakeStatisticsContext::GetUserPages() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_userPages;
}

std::vector<std::string> TFakeStatisticsContext::GetPublishedFiles() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_publishedFiles;
}

std::map<std::string, std::vector<uint8_t>> TFakeStatisticsContext::GetUserFiles() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_userFiles;
}

void TFakeStatisticsContext::LogSystemMessage(const TString& text, uint32_t) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.push_back(text.Str());
}

void TFakeStatisticsContext::LogCaughtException(const char* where) {
  ov::LogCaughtException(where, [this](const TString& text) { LogSystemMessage(text, 0); });
}

void TFakeStatisticsContext::MailSystemAdministrators(const TString& subject,
                                                      const TString& text) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_mails.push_back(subject.Str() + "|" + text.Str());
}

int64_t TFakeStatisticsContext::NowSeconds() const { return m_clock->SystemSeconds(); }

bool TFakeStatisticsContext::GetFreeDiskSpace(uint64_t& bytesFree) const {
  const int64_t bytes = m_freeBytes.load();
  bytesFree = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
  return bytes >= 0;
}

void TFakeStatisticsContext::AddUserPage(const TString& text, const TString& page,
                                         const TString& operatorName, const TString& title) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_userPages.push_back(operatorName.Str() + "|" + text.Str() + "|" + page.Str() + "|" +
                        title.Str());
}

bool TFakeStatisticsContext::StoreUserFile(const TString& path,
                                           const std::vector<uint8_t>& data) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_userFiles[path.Str()] = data;
  return true;
}

bool TFakeStatisticsContext::PublishDiskFile(const TString& webPath, const TString& diskPath) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_publishedFiles.push_back(webPath.Str() + "|" + diskPath.Str());
  return true;
}

void TFakeStatisticsContext::RenderTemplate(const TString& text, const TTemplateParams& params,
                                            TString& output) {
  // As the manager renders without a web server: no includes.
  params.Process(text.View(), nullptr, "", output);
}

TRefPtr<TTavrixPlugin> TFakeStatisticsContext::FindPlugin(uint32_t) {
  return TRefPtr<TTavrixPlugin>();
}

TRefPtr<TNetwork> TFakeStatisticsContext::FindNetwork(uint32_t) const {
  return TRefPtr<TNetwork>();
}

TRefPtr<TReportTemplate> TFakeStatisticsContext::FindReportTemplate(uint32_t) const {
  return TRefPtr<TReportTemplate>();
}

const TReportColorScheme* TFakeStatisticsContext::FindReportColorScheme(uint32_t id) const {
  return TReportStore::FindReportColorScheme(id);
}

}  // namespace ov
