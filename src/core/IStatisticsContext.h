// What the statistics subsystem (database, statistics thread, report threads) uses of the
// program around it: the log and the administrators' mail, the clock and the switches, the
// root folder and its file system, the parts it draws and queues with, the web server's user
// files and pages, the report runs, and the model look-ups of a report run under the list
// locks. The manager hands out an adapter (TCoreStatisticsContext); tests hand in a fake. The
// implementation outlives everything it is handed to and may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/TListLocks.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class IActionJobBuilder;
class IBitmapFont;
class IPerfDataReader;
class IStatisticsDatabase;
class TActionJob;
class TLanguage;
class TNetwork;
class TProgramSettings;
class TReportColorScheme;
class TReportRunList;
struct TReportRunSettings;
class TReportTemplate;
class TTavrixObject;
class TTavrixPlugin;
class TTemplateParams;

namespace platform {
class FileSystem;
}

class IStatisticsContext {
 public:
  // The wait for a list lock or a record's own lock in data operations.
  static constexpr uint32_t kLockTimeoutMs = 9000;

  virtual ~IStatisticsContext() = default;

  // ---- Log and mail ----
  virtual void LogSystemMessage(const TString& text, uint32_t operatorGroupId) = 0;
  // Logs the exception a catch-all handler swallows. Call only inside a catch block.
  virtual void LogCaughtException(const char* where) = 0;
  // One mail job to every system administrator; takes the operators lock itself.
  virtual void MailSystemAdministrators(const TString& subject, const TString& text) = 0;

  // ---- Clock, switches and texts ----
  // False once the manager stops.
  virtual bool IsRunning() const = 0;
  // Seconds since 1970 on the manager's clock.
  virtual int64_t NowSeconds() const = 0;
  virtual bool IsTestingDisabled() const = 0;
  virtual bool AreActionsDisabled() const = 0;
  virtual bool IsStatisticsDisabled() const = 0;
  // The user-visible texts; read-only once the manager is built.
  virtual const TLanguage& GetLanguage() const = 0;
  // The setting values (a service-provider installation names its company in the reports'
  // mail subject).
  virtual const TProgramSettings& GetProgramSettings() const = 0;

  // ---- Files ----
  // A path in the program's root folder (the folder itself, with its "/", for none).
  virtual TString MakeRootPath(const char* name = nullptr) const = 0;
  // The folder the statistics database writes to.
  virtual TString GetStatisticsFolder() const = 0;
  // The file system the statistics files are written through.
  virtual platform::FileSystem& GetFileSystem() = 0;
  // Bytes free to this process on the volume of the root folder; false on failure.
  virtual bool GetFreeDiskSpace(uint64_t& bytesFree) const = 0;

  // ---- Parts (each null while it is not built) ----
  virtual IStatisticsDatabase* GetStatisticsDatabase() const = 0;
  virtual IPerfDataReader* GetPerfDataReader() const = 0;
  // The charts' font.
  virtual IBitmapFont* GetBitmapFont() const = 0;
  // The job builders a report run makes its mail and upload jobs with.
  virtual IActionJobBuilder* GetActionJobBuilder() = 0;
  // Hands the job to the action thread's queue; when the queue does not take it "Can not add
  // an alarm action" is logged and the job is destroyed.
  virtual void QueueActionJob(std::unique_ptr<TActionJob> job) = 0;

  // ---- The web server (nothing done once it is gone) ----
  // Leaves a notice for an operator's live session.
  virtual void AddUserPage(const TString& text, const TString& page,
                           const TString& operatorName, const TString& title) = 0;
  virtual bool StoreUserFile(const TString& path, const std::vector<uint8_t>& data) = 0;
  virtual bool PublishDiskFile(const TString& webPath, const TString& diskPath) = 0;
  virtual void RenderTemplate(const TString& text, const TTemplateParams& params,
                              TString& output) = 0;

  // ---- Report runs and the model ----
  // The runs in progress; a report thread removes its own when it ends.
  virtual TReportRunList& GetReportRuns() = 0;
  // The manager's list locks, taken through TListLocks.
  virtual TListLocks::TSet& GetListLocks() = 0;
  // Puts a scheduled run that could not be built back into the scheduler's queue: its next
  // check starts it again (scheduler lock as a writer, 9000 ms). False when it was not queued.
  virtual bool RequeueScheduledReport(uint32_t reportId, const TReportRunSettings& settings) = 0;
  // The agent with the id (each object's own lock taken for reading, 9000 ms).
  // REQUIRES: the caller holds the objects lock.
  virtual TRefPtr<TTavrixPlugin> FindPlugin(uint32_t agentId) = 0;
  // Borrowed. REQUIRES: the caller holds the objects lock.
  virtual TTavrixObject* FindObject(uint32_t id) const = 0;
  // REQUIRES: the caller holds the objects lock.
  virtual TRefPtr<TNetwork> FindNetwork(uint32_t id) const = 0;
  // REQUIRES: the caller holds the reports lock.
  virtual TRefPtr<TReportTemplate> FindReportTemplate(uint32_t id) const = 0;
  // The built-in colour scheme 1, 2 or 3; null for any other id.
  virtual const TReportColorScheme* FindReportColorScheme(uint32_t id) const = 0;
};

}  // namespace ov
