// TCoreStatisticsContext: the manager's statistics context, a forwarder to the manager (and to
// the stores and setting values it holds), kept in one .cpp so that what the statistics
// subsystem reaches can be re-pointed in one place. Owned by the manager; as thread-safe as
// what it forwards to.
#pragma once

#include "core/IStatisticsContext.h"

namespace ov {

class TTavrixCore;

class TCoreStatisticsContext final : public IStatisticsContext {
 public:
  // REQUIRES: the manager outlives this object (it owns it).
  explicit TCoreStatisticsContext(TTavrixCore& core) : m_core(core) {}
  TCoreStatisticsContext(const TCoreStatisticsContext&) = delete;
  TCoreStatisticsContext& operator=(const TCoreStatisticsContext&) = delete;

  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  void LogCaughtException(const char* where) override;
  void MailSystemAdministrators(const TString& subject, const TString& text) override;
  bool IsRunning() const override;
  int64_t NowSeconds() const override;
  bool IsTestingDisabled() const override;
  bool AreActionsDisabled() const override;
  bool IsStatisticsDisabled() const override;
  const TLanguage& GetLanguage() const override;
  const TProgramSettings& GetProgramSettings() const override;
  TString MakeRootPath(const char* name = nullptr) const override;
  TString GetStatisticsFolder() const override;
  platform::FileSystem& GetFileSystem() override;
  bool GetFreeDiskSpace(uint64_t& bytesFree) const override;
  IStatisticsDatabase* GetStatisticsDatabase() const override;
  IPerfDataReader* GetPerfDataReader() const override;
  IBitmapFont* GetBitmapFont() const override;
  IActionJobBuilder* GetActionJobBuilder() override;
  void QueueActionJob(std::unique_ptr<TActionJob> job) override;
  void AddUserPage(const TString& text, const TString& page, const TString& operatorName,
                   const TString& title) override;
  bool StoreUserFile(const TString& path, const std::vector<uint8_t>& data) override;
  bool PublishDiskFile(const TString& webPath, const TString& diskPath) override;
  void RenderTemplate(const TString& text, const TTemplateParams& params,
                      TString& output) override;
  TReportRunList& GetReportRuns() override;
  TListLocks::TSet& GetListLocks() override;
  bool RequeueScheduledReport(uint32_t reportId, const TReportRunSettings& settings) override;
  TRefPtr<TTavrixPlugin> FindPlugin(uint32_t agentId) override;
  TTavrixObject* FindObject(uint32_t id) const override;
  TRefPtr<TNetwork> FindNetwork(uint32_t id) const override;
  TRefPtr<TReportTemplate> FindReportTemplate(uint32_t id) const override;
  const TReportColorScheme* FindReportColorScheme(uint32_t id) const override;

 private:
  TTavrixCore& m_core;
};

}  // namespace ov
