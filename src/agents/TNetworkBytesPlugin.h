// TNetworkBytesPlugin: watches the traffic of one network interface of the owner's host: the
// bytes it carried over one second, read from the host's performance data, must stay at or
// below a maximum rate. Stores the rate in kilobytes per second. One thread at a time, like
// every agent.
#pragma once

#include <cstdint>

#include "agents/THostResourcePlugin.h"
#include "foundation/TString.h"

namespace ov {

class TNetworkBytesPlugin : public THostResourcePlugin {
  OV_DECLARE_CLASS(TNetworkBytesPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kParameter = 11;
  static constexpr uint32_t kDefaultMaximum = 2000000;
  // The loopback interface: every host has it.
  static constexpr const char* kDefaultInterface = "lo";
  // Language texts.
  static constexpr uint32_t kFailureText = 39;
  static constexpr uint32_t kAboveMaximumText = 40;
  static constexpr uint32_t kInterfaceEmptyText = 110;
  static constexpr uint32_t kMaximumInvalidText = 111;
  static constexpr uint32_t kInterfaceLabel = 112;
  static constexpr uint32_t kMaximumLabel = 113;
  static constexpr uint32_t kInterfaceHelp = 160;
  static constexpr uint32_t kMaximumHelp = 161;
  static constexpr uint32_t kDescriptionText = 223;
  static constexpr uint32_t kPageTitle = 246;
  static constexpr uint32_t kLogonFailureFormat = 474;
  static constexpr uint32_t kRateText = 502;

  TNetworkBytesPlugin();

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

  const TString& GetInterface() const { return m_interface; }
  void SetInterface(const TString& name) { m_interface = name; }
  // Bytes per second.
  uint32_t GetMaximum() const { return m_maximum; }
  void SetMaximum(uint32_t bytesPerSecond) { m_maximum = bytesPerSecond; }

 protected:
  // The values are stored in kilobytes per second, and so is the threshold.
  double GetStatisticsThreshold() const override { return m_maximum / 1024.0; }

 private:
  TString m_interface{kDefaultInterface};
  uint32_t m_maximum = kDefaultMaximum;
};

}  // namespace ov
