// TBandwidthPlugin: measures the throughput from a host by timing 20000 bytes read from a
// TCP service that sends without being asked (the character generator on port 19) and fails
// below the expected rate in kilobits per second, which lives as text in the DSN string.
// Made by class name; one thread at a time, like every agent.
#pragma once

#include <chrono>
#include <cstdint>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TBandwidthPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TBandwidthPlugin, "TTavrixPlugin")

 public:
  // Tried by the auto-scan, no logon fields, not active until switched on.
  static constexpr uint32_t kFlags = kAutoScan | kNoLogonFields;
  static constexpr const char* kDefaultRate = "56.0";
  // The bytes timed, and the kilobits they make.
  static constexpr int kTransferBytes = 20000;
  static constexpr double kTransferKilobits = 160.0;
  // A peer that accepts and stays silent must not hold the test thread for ever.
  static constexpr std::chrono::milliseconds kReceiveLimit{30000};
  // Language texts.
  static constexpr uint32_t kBelowExpectedText = 63;
  static constexpr uint32_t kRateEmptyText = 198;
  static constexpr uint32_t kRateNegativeText = 199;
  static constexpr uint32_t kRateLabelText = 200;
  static constexpr uint32_t kRateHelpText = 201;
  static constexpr uint32_t kRateText = 378;
  static constexpr uint32_t kPageTitleText = 379;
  static const TDeclaration kDeclaration;

  TBandwidthPlugin();

  bool ConnectsFirst(bool& /*keepAlive*/) const override { return true; }

  bool Test(bool regular) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;

  // How long one receive may wait (tests shorten it); not copied.
  void SetReceiveLimit(std::chrono::milliseconds limit) { m_receiveLimit = limit; }

 private:
  std::chrono::milliseconds m_receiveLimit = kReceiveLimit;
};

}  // namespace ov
