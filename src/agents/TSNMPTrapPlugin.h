// TSNMPTrapPlugin: turns the SNMP traps that the server's trap collector received from the
// owner host into a failed test. Each test takes the host's traps out of the collector (through
// the agent context), writes a readable report of them, with names and descriptions of the
// bindings from the MIB tree, into the error log and fails; without traps it passes. A
// community on the form limits the traps taken to that community. One thread at a time.
#pragma once

#include <cstdint>

#include "core/TSnmpTrap.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TSNMPTrapPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TSNMPTrapPlugin, "TTavrixPlugin")

 public:
  // One trap is an alarm at once.
  static constexpr uint32_t kAlarmGeneration = 1;
  static constexpr uint32_t kAlarmDelay = 60;
  // Language texts.
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kCommunityLabelText = 293;
  static constexpr uint32_t kCommunityHelpText = 294;
  static constexpr uint32_t kPageTitleText = 297;
  static constexpr uint32_t kDescriptionText = 316;
  static constexpr uint32_t kReportTitleText = 317;
  static constexpr uint32_t kTrapsText = 532;
  static constexpr uint32_t kNoTrapsText = 533;

  TSNMPTrapPlugin();

  void ApplyContextDefaults() override;
  bool Test(bool regular) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;

  // The report of the traps, as the error log gets it after its title line.
  TString FormatReport(const TSnmpTrapArray& traps) const;
};

}  // namespace ov
