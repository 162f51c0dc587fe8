// TEventLogPlugin: watches an event log of the owner's host. Each test reads the events
// written since the test before and fails when one matches the configured type, id,
// computer, source and word filters, listing the matches. The first test only learns the
// position. Logs are read through TTavrixEventLog from the store in the root folder. Like
// every agent: one thread at a time (the caller holds the agent's lock).
#pragma once

#include <chrono>
#include <cstdint>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TEventLogPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TEventLogPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kFlags = kActive | kNoLogonFields;
  static constexpr uint32_t kAlarmDelay = 60;
  static constexpr uint32_t kAlarmGeneration = 1;
  static constexpr int kOpenAttempts = 6;
  static constexpr std::chrono::milliseconds kOpenRetryWait{100};
  // The store's folder in the root folder (where the server's own event log writes).
  static constexpr const char* kStoreFolder = "eventlog";
  static constexpr const char* kReadFailed = "The eventlog could not be opened";
  // Language texts.
  static constexpr uint32_t kReadErrorText = 49;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kDescriptionText = 230;
  static constexpr uint32_t kMatchesText = 258;
  static constexpr uint32_t kEventLineText = 259;
  static constexpr uint32_t kEmptyIdText = 260;
  static constexpr uint32_t kBadIdText = 261;
  static constexpr uint32_t kNoMessageText = 373;
  static constexpr uint32_t kPageTitle = 374;
  static constexpr uint32_t kOpenFailedText = 509;
  static constexpr uint32_t kNoNewEventsText = 510;

  TEventLogPlugin();

  // Settings keys, in save order.
  static constexpr const char* kTypeKey = "EV_TYPE";
  static constexpr const char* kSourceKey = "EV_SOURCE";
  static constexpr const char* kLogKey = "EV_LOGFILE";
  static constexpr const char* kComputerKey = "EV_MACH";
  static constexpr const char* kIdKey = "EV_ID";
  static constexpr const char* kIncludeKey = "EV_INCLUDE";
  static constexpr const char* kExcludeKey = "EV_EXCLUDE";
  static constexpr const char* kShowTextKey = "EV_ERRMSG";
  static constexpr const char* kIgnoreKey = "EV_IGNORE";
  static constexpr const char* kCustomLogKey = "EV_CMLOG";

  uint32_t GetLastRecord() const { return m_lastRecord; }
  uint32_t GetEventType() const { return m_eventType; }
  void SetEventType(uint32_t type) { m_eventType = type; }
  int32_t GetEventId() const { return m_eventId; }
  void SetEventId(int32_t id) { m_eventId = id; }
  bool GetShowText() const { return m_showText; }
  void SetShowText(bool on) { m_showText = on; }
  bool GetIgnoreError() const { return m_ignoreError; }
  void SetIgnoreError(bool on) { m_ignoreError = on; }
  const TString& GetLogName() const { return m_logName; }
  void SetLogName(const TString& name) { m_logName = name; }
  const TString& GetCustomLog() const { return m_customLog; }
  void SetCustomLog(const TString& name) { m_customLog = name; }
  const TString& GetSource() const { return m_source; }
  void SetSource(const TString& text) { m_source = text; }
  const TString& GetComputer() const { return m_computer; }
  void SetComputer(const TString& text) { m_computer = text; }
  const TString& GetInclude() const { return m_include; }
  void SetInclude(const TString& text) { m_include = text; }
  const TString& GetExclude() const { return m_exclude; }
  void SetExclude(const TString& text) { m_exclude = text; }

  // Word lists (comma-separated, searched case-sensitively); an empty text passes both.
  bool PassesInclude(const TString& text) const;
  bool PassesExclude(const TString& text) const;

  void ApplyContextDefaults() override;
  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  void CopyStatisticsFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

 private:
  // A log that cannot be opened or read: passes with the ignore flag, else fails.
  bool OpenFailed(bool regular, const TString& reason);

  uint32_t m_lastRecord = 0;  // newest record seen; 0 = not yet known
  uint32_t m_eventType = 1;
  int32_t m_eventId = 0;
  bool m_showText = true;
  bool m_ignoreError = false;
  TString m_logName{"System"};
  TString m_customLog;
  TString m_source;
  TString m_computer;
  TString m_include;
  TString m_exclude;
};

}  // namespace ov
