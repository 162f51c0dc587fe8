// TServicePlugin: tests that one or more services run on the owner's host. It connects the
// host's share with the agent's Windows credentials when they are given, queries each
// configured service through TTavrixServiceCtrl and fails when one of them is not running.
// Like every agent: one thread at a time (the caller holds the agent's lock).
#pragma once

#include <cstdint>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TServicePlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TServicePlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kFlags = kActive | kNoLogonFields;
  static constexpr const char* kNamesKey = "SERVICE_NAME";
  static constexpr const char* kNamesField = "txtServiceName";
  static constexpr const char* kPassedText = "All services are running";
  // Language texts.
  static constexpr uint32_t kNotRunningLine = 34;
  static constexpr uint32_t kQueryFailedText = 35;
  static constexpr uint32_t kOtherFailureText = 36;
  static constexpr uint32_t kEmptyNamesText = 106;
  static constexpr uint32_t kNamesLabel = 107;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kNamesHelp = 158;
  static constexpr uint32_t kDescriptionText = 221;
  static constexpr uint32_t kPageTitle = 362;
  static constexpr uint32_t kNotRunningResult = 500;

  TServicePlugin();

  const TString& GetServiceNames() const { return m_serviceNames; }
  void SetServiceNames(const TString& names) { m_serviceNames = names; }

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

 private:
  TString m_serviceNames;
};

}  // namespace ov
