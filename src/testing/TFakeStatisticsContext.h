// TFakeStatisticsContext: a statistics context without a manager, for tests of the statistics
// database, the statistics thread and the report threads. It answers from a clock, switches,
// a root folder, a file system, setting values and parts the test sets, records every log
// line, mail, user page and user file, renders templates as the manager does without a web
// server, and keeps its own list locks and report runs. It has no model: the object, agent,
// network and template look-ups answer null.
// Safe to call from any thread; set it up before the code under test uses it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/IStatisticsContext.h"
#include "core/TListLocks.h"
#include "core/TProgramSettings.h"
#include "core/TReportRunList.h"
#include "foundation/TLanguage.h"
#include "model/TActionJob.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Semaphore.h"

namespace ov {

class TFakeStatisticsContext : public IStatisticsContext {
 public:
  TFakeStatisticsContext();

  // Loads the texts of a language file (the shipped resource.lng), so that the parameter
  // catalogue is the real one; false when it cannot be read.
  bool LoadLanguage(const std::string& path);
  // The folder MakeRootPath answers in, with its trailing '/' (the current folder until set).
  void SetRootFolder(const std::string& folder) { m_rootFolder = folder; }
  // Not owned; the real clock until set.
  void SetClock(const platform::Clock& clock) { m_clock = &clock; }
  // Not owned; the real file system until set.
  void SetFileSystem(platform::FileSystem& fileSystem) { m_fileSystem = &fileSystem; }
  // What GetFreeDiskSpace answers: 16 GiB until set; a negative count makes it fail.
  void SetFreeDiskSpace(int64_t bytes) { m_freeBytes.store(bytes); }
  // Not owned; null (the start) means the part is absent.
  void SetStatisticsDatabase(IStatisticsDatabase* database) { m_database = database; }
  void SetPerfDataReader(IPerfDataReader* reader) { m_perfDataReader = reader; }
  void SetBitmapFont(IBitmapFont* font) { m_font = font; }
  void SetActionJobBuilder(IActionJobBuilder* jobs) { m_jobs = jobs; }
  // What IsRunning answers (true until set), as the manager's running flag.
  void SetRunning(bool running) { m_running.store(running); }
  // The switches (all on until set).
  void SetTestingDisabled(bool disabled) { m_testingDisabled.store(disabled); }
  void SetActionsDisabled(bool disabled) { m_actionsDisabled.store(disabled); }
  void SetStatisticsDisabled(bool disabled) { m_statisticsDisabled.store(disabled); }
  // The setting values the code under test reads (the manager's defaults until set).
  TProgramSettings& GetProgramSettings() { return m_programSettings; }

  // What was recorded, oldest first: log lines; mails as "subject|text"; user pages as
  // "operator|text|page|title"; published files as "webPath|diskPath".
  std::vector<std::string> GetLogLines() const;
  int CountLogLine(const std::string& text) const;
  std::vector<std::string> GetMails() const;
  std::vector<std::string> GetUserPages() const;
  std::vector<std::string> GetPublishedFiles() const;
  // The user files stored, by path.
  std::map<std::string, std::vector<uint8_t>> GetUserFiles() const;

  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  void LogCaughtException(const char* where) override;
  void MailSystemAdministrators(const TString& subject, const TString& text) override;
  bool IsRunning() const override { return m_running.load(); }
  int64_t NowSeconds() const override;
  bool IsTestingDisabled() const override { return m_testingDisabled.load(); }
  bool AreActionsDisabled() const override { return m_actionsDisabled.load(); }
  bool IsStatisticsDisabled() const override { return m_statisticsDisabled.load(); }
  const TLanguage& GetLanguage() const override { return m_language; }
  const TProgramSettings& GetProgramSettings() const override { return m_programSettings; }
  TString MakeRootPath(const char* name = nullptr) const override {
    return TString(m_rootFolder + (name ? name : ""));
  }
  TString GetStatisticsFolder() const override { return MakeRootPath("statistics/"); }
  platform::FileSystem& GetFileSystem() override { return *m_fileSystem; }
  bool GetFreeDiskSpace(uint64_t& bytesFree) const override;
  IStatisticsDatabase* GetStatisticsDatabase() const override { return m_database; }
  IPerfDataReader* GetPerfDataReader() const override { return m_perfDataReader; }
  IBitmapFont* GetBitmapFont() const override { return m_font; }
  IActionJobBuilder* GetActionJobBuilder() override { return m_jobs; }
  // There is no action thread: the jobs a set builder makes are dropped unrun.
  void QueueActionJob(std::unique_ptr<TActionJob>) override {}
  bool RequeueScheduledReport(uint32_t, const TReportRunSettings&) override { return false; }
  void AddUserPage(const TString& text, const TString& page, const TString& operatorName,
                   const TString& title) override;
  bool StoreUserFile(const TString& path, const std::vector<uint8_t>& data) override;
  bool PublishDiskFile(const TString& webPath, const TString& diskPath) override;
  void RenderTemplate(const TString& text, const TTemplateParams& params,
                      TString& output) override;
  TReportRunList& GetReportRuns() override { return m_reportRuns; }
  TListLocks::TSet& GetListLocks() override { return m_listLocks; }
  TRefPtr<TTavrixPlugin> FindPlugin(uint32_t agentId) override;
  TTavrixObject* FindObject(uint32_t) const override { return nullptr; }
  TRefPtr<TNetwork> FindNetwork(uint32_t id) const override;
  TRefPtr<TReportTemplate> FindReportTemplate(uint32_t id) const override;
  const TReportColorScheme* FindReportColorScheme(uint32_t id) const override;

 private:
  TLanguage m_language;
  std::string m_rootFolder;
  const platform::Clock* m_clock = &platform::Clock::Real();
  platform::FileSystem* m_fileSystem = &platform::FileSystem::Real();
  std::atomic<int64_t> m_freeBytes{int64_t{1} << 34};
  IStatisticsDatabase* m_database = nullptr;
  IPerfDataReader* m_perfDataReader = nullptr;
  IBitmapFont* m_font = nullptr;
  IActionJobBuilder* m_jobs = nullptr;
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_testingDisabled{false};
  std::atomic<bool> m_actionsDisabled{false};
  std::atomic<bool> m_statisticsDisabled{false};
  platform::Semaphore m_logSemaphore{1, 1};
  TListLocks::TSet m_listLocks{m_logSemaphore};
  TReportRunList m_reportRuns;
  TProgramSettings m_programSettings;
  mutable std::mutex m_mutex;  // everything below
  std::vector<std::string> m_log;
  std::vector<std::string> m_mails;
  std::vector<std::string> m_userPages;
  std::vector<std::string> m_publishedFiles;
  std::map<std::string, std::vector<uint8_t>> m_userFiles;
};

}  // namespace ov
