// TSyslogPlugin: turns the syslog messages that this server's own syslog server received from
// the owner host into failures. Each test takes the host's messages of the selected
// facilities and severities out of the server (through the agent context), keeps those that
// pass the include and exclude lists, and fails listing them in the error log. The selection
// is the DSN string: facility and severity names, each followed by one blank. Made by class
// name; one thread at a time, like every agent.
#pragma once

#include <cstdint>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TSyslogPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TSyslogPlugin, "TTavrixPlugin")

 public:
  static constexpr const char* kIncludeKey = "TAVRIX_PL_SYSLO";
  static constexpr const char* kExcludeKey = "TAVRIX_PL_SYSLE";
  // Names no facility or severity: nothing is selected until the form is saved.
  static constexpr const char* kDefaultSelection = "56.0";
  // One message is an alarm at once.
  static constexpr uint32_t kAlarmGeneration = 1;
  static constexpr uint32_t kAlarmDelay = 60;
  // Language texts.
  static constexpr uint32_t kReportText = 64;
  static constexpr uint32_t kErrorText = 65;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kNothingSelectedText = 202;
  static constexpr uint32_t kFacilityHelpText = 203;
  static constexpr uint32_t kSeverityHelpText = 204;
  static constexpr uint32_t kDescriptionText = 234;
  static constexpr uint32_t kIncludeLabelText = 269;
  static constexpr uint32_t kIncludeHelpText = 270;
  static constexpr uint32_t kExcludeLabelText = 271;
  static constexpr uint32_t kExcludeHelpText = 272;
  static constexpr uint32_t kPageTitleText = 380;
  static constexpr uint32_t kMessagesText = 523;
  static constexpr uint32_t kFailedText = 524;
  static constexpr uint32_t kNoMessagesText = 525;

  TSyslogPlugin();

  void ApplyContextDefaults() override;
  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

  TString GetIncludeList() const { return m_include; }
  void SetIncludeList(const TString& text) { m_include = text; }
  TString GetExcludeList() const { return m_exclude; }
  void SetExcludeList(const TString& text) { m_exclude = text; }

  // Whether a message text counts: it holds none of the exclude strings, and the include
  // list is empty or the text holds one of its strings (lists split at "," and ";").
  bool Counts(const TString& text) const;

 private:
  bool RunTest(bool regular);

  TString m_include;
  TString m_exclude;
};

}  // namespace ov
