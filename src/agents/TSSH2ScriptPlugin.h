// TSSH2ScriptPlugin: runs one command (the script, kept in the general-purpose string) on the
// owner's host over SSH2, or over Telnet with the Telnet option, takes the first line of its
// standard output as the result, stores it as statistics parameter 14 and compares it
// through the value comparison. One thread at a time, like every agent.
#pragma once

#include <cstdint>

#include "agents/TValueComparison.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TSSH2ScriptPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TSSH2ScriptPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kValueParameter = 14;
  // Language texts.
  static constexpr uint32_t kFailedFormat = 41;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kPageTitleText = 247;
  static constexpr uint32_t kCommandLabelText = 248;
  static constexpr uint32_t kCommandHelpText = 249;
  static constexpr uint32_t kEmptyCommandText = 254;
  static constexpr uint32_t kDescriptionText = 256;
  static constexpr uint32_t kValueFormat = 383;
  static constexpr uint32_t kNoLogonText = 384;
  static constexpr uint32_t kUnitLabelText = 385;
  static constexpr uint32_t kUnitHelpText = 386;
  static constexpr uint32_t kFailedText = 528;
  // Settings keys: the unit, and the comparison's of older versions (read, never written).
  static constexpr const char* kUnitKey = "SSH2_SC_UNIT";
  static constexpr const char* kOldOperationKey = "SSH2_SCRIPT_OP";
  static constexpr const char* kOldCompareValueKey = "SSH2_SCRIPT_CO";

  TSSH2ScriptPlugin();

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;
  void AttachStatistics(bool spreadFirstTest) override;

  TString GetCommand() const { return GetDSN(); }
  void SetCommand(const TString& command) { SetDSN(command); }
  TString GetUnit() const { return m_unit; }
  void SetUnit(const TString& unit) { m_unit = unit; }
  TValueComparison& GetComparison() { return m_comparison; }
  const TValueComparison& GetComparison() const { return m_comparison; }

  // The result of the output: trimmed at both ends and cut before the first CR or LF.
  static TString FirstLine(const TString& output);

 private:
  // Runs the command; false with the reason's text in error.
  bool RunCommand(TString& output, TString& error);
  bool FailRun(bool regular, const TString& message);
  // A value of parameter 14, stamped now; with the string type any value is stored as 1.0.
  void StoreValue(float value);
  // Limit line 1 of parameter 14: the compare value as a number (none for strings).
  void ApplyLimitLine();

  TValueComparison m_comparison;
  TString m_unit;
};

}  // namespace ov
