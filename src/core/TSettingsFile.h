// TSettingsFile: settings.kvd in the root folder. The start-up load with its fall-backs and
// repairs, the delayed save, the copies to settings.bak and the dated backups in kvdbackup/,
// and the blocks of parts this server runs without. It reads and writes the stores, the
// program settings and the parts' blocks the manager names in TParts. Owned by the manager
// (TTavrixCore::GetSettingsFile); the save and the copies may run from any thread, the load
// only at start.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/TListLocks.h"
#include "foundation/TDataFileBlock.h"
#include "foundation/TString.h"
#include "platform/FileSystem.h"

namespace ov {

class IBitmapFont;
class IScheduler;
class ITaskManager;
class TCoreFactory;
class TCoreLog;
class TDataFile;
class TInitSettings;
class TModel;
class TProgramSettings;
class TTavrixCore;

class TSettingsFile {
 public:
  // What the file reads and writes, each owned by the manager and outliving this object. The
  // manager names them while it is still being built: nothing is used before Load.
  struct TParts {
    // Its log (with its observer), clock, root folder, texts, running flag and switches
    // (TAVRIX_TFL, TAVRIX_AFL, TAVRIX_SFL), the agents' due times, and the context of the
    // objects read in.
    TTavrixCore& core;
    // The file system of the writes and copies, asked at each use.
    TCoreFactory& factory;
    // The model's stores; the model is made after this file, so it is reached at each use.
    const std::unique_ptr<TModel>& model;
    TProgramSettings& programSettings;
    // The file key; read once the manager has loaded init.cfg.
    const TInitSettings& initSettings;
    TListLocks::TSet& listLocks;
    // The switches ODBC_LOG, FILE_LOG, EVENT_LOG and SYS_LOG, the flush after a failed load,
    // and the ODBC table's and syslog host's blocks (asked at each use).
    TCoreLog& log;
    // The parts with blocks of their own; null while the factory makes none.
    const std::unique_ptr<IScheduler>& scheduler;
    const std::unique_ptr<ITaskManager>& taskManager;
    const std::unique_ptr<IBitmapFont>& bitmapFont;
  };

  explicit TSettingsFile(const TParts& parts) : m_parts(parts) {}
  TSettingsFile(const TSettingsFile&) = delete;
  TSettingsFile& operator=(const TSettingsFile&) = delete;

  // Marks the settings as changed (now false; every change to the model or a setting), or
  // writes them when marked (now true; the tick, the stop and the administrator shutdown).
  // The write never leaves the root folder without a complete settings.kvd: the new file is
  // written under a temporary name, synced and renamed over the old one. A change marked
  // while a write runs stays marked. False: nothing was written (the mark stays).
  bool Save(bool now);
  // Marks the settings as changed long enough ago that the next tick writes them.
  void Flush();
  // Copies settings.kvd byte for byte to `target` (written under a temporary name, synced,
  // renamed; mode 0600). lock: takes the six list locks as a reader first; stamp: the
  // periodic backup, which stamps the backup time and also writes kvdbackup/<date>-db.kvd.
  bool CopyTo(const TString& target, bool lock, bool stamp);
  // The tick's part: writes when the settings are marked, the manager runs and more than
  // kSettingsSaveDelay seconds passed since the last change.
  void SaveIfDue();
  // The tick's part: the periodic backup, once more whole hours than the backup interval have
  // passed since the last one (at once when the last one lies an hour or more ahead).
  void BackupIfDue();
  bool IsChanged() const { return m_settingsChanged.load(); }
  // How long the last write held the list locks: the entries are taken in memory under them;
  // the cipher, the disk and settings.bak come after.
  std::chrono::microseconds GetLastSaveLockHold() const {
    return std::chrono::microseconds(m_lastSaveLockHold.load());
  }
  int64_t GetLastChange() const { return m_lastSettingsChange.load(); }
  // The manager's construction: the delay of the first save counts from `time`.
  void SetLastChange(int64_t time) { m_lastSettingsChange.store(time); }
  // The seconds after the last change at which the tick writes the settings.
  static constexpr int64_t kSettingsSaveDelay = 300;
  // The file names in the root folder.
  static constexpr const char* kSettingsFileName = "settings.kvd";
  static constexpr const char* kSettingsBackupName = "settings.bak";
  static constexpr const char* kSettingsPreviousName = "settings.tmp";
  static constexpr const char* kSettingsNewName = "settings.new";
  static constexpr const char* kBackupFolderName = "kvdbackup";
  // One scalar of the settings file (key, type, member); defined beside the load and save.
  struct TSettingsScalar;
  // Whether the last start read its settings whole from settings.kvd or settings.bak; false
  // after a partial or failed load (the damaged file is kept before the next save).
  bool WereSettingsLoadedWhole() const { return m_settingsLoadedWhole; }
  // TAVRIX_VERSION of the file read at start (the operators' rights of an older file are
  // upgraded by the start's validation).
  const TString& GetVersion() const { return m_settingsVersion; }

  // The settings part of the start: older names, font, the walk with its fall-backs. False
  // after an unexpected error (the start ends); `loaded` false when no settings file was read.
  bool Load(bool& loaded);
  // The stop's last write, between stopping the servers and emptying the model.
  void SaveAtStop();

 private:
  struct TSettingsLoad;
  enum class TLoadOutcome { kNotOpened, kWhole, kPartial };
  std::vector<TSettingsScalar> SettingsScalars();
  TLoadOutcome WalkSettings(const TString& path, TSettingsLoad& load, TString& error);
  void ReadComponentBlocks(TDataFile& data, const TString& path);
  void CommitLoadedRecords(TSettingsLoad& load);
  // Writes every entry of the settings file into `data`. REQUIRES: the six list locks held
  // as a reader.
  void WriteSettingsEntries(TDataFile& data);
  bool KeepDamagedSettings(const TString& settingsPath);
  // Writes the parts in order to `path` (created or emptied, mode 0600), each block cleared
  // with the file system first, and syncs it.
  platform::Error WriteSettingsBytes(const std::string& path,
                                     const std::vector<std::span<const uint8_t>>& parts);
  // Writes the parts to `target` under a temporary name, syncs and renames it into place.
  platform::Error WriteFileAtomically(const TString& target,
                                      const std::vector<std::span<const uint8_t>>& parts);
  void LogLanguageText(uint32_t number, const TString& first, const TString& second);

  const TParts m_parts;
  std::atomic<bool> m_settingsChanged{false};
  std::atomic<int64_t> m_lastSettingsChange{0};
  std::atomic<uint64_t> m_settingsChangeCount{0};
  // One write of settings.kvd or its copies at a time: the file work runs outside the list
  // locks, which no longer keep two writers apart.
  std::mutex m_settingsWriteMutex;
  std::atomic<int64_t> m_lastSaveLockHold{0};  // microseconds
  // The sizes of the last settings file read or written (data bytes, entries): the next save
  // makes room for as much before it takes the locks. Written by the start and by the save.
  uint64_t m_settingsDataHint = 0;
  uint64_t m_settingsEntryHint = 0;
  bool m_settingsLoadedWhole = true;
  // The settings.kvd of the start could not be read whole: keep it before the first write.
  bool m_keepDamagedSettings = false;
  TString m_settingsVersion;  // TAVRIX_VERSION of the file read at start
  // The blocks of parts this server runs without (scheduler, ODBC log, syslog client, task
  // manager), in file order: kept as read and written back where their part would write them,
  // so a save does not lose them. Filled by the start, only read afterwards.
  std::vector<TDataFileBlock> m_keptSchedulerBlocks;
  std::vector<TDataFileBlock> m_keptOdbcLogBlocks;
  std::vector<TDataFileBlock> m_keptSyslogBlocks;
  std::vector<TDataFileBlock> m_keptTaskManagerBlocks;
};

}  // namespace ov
