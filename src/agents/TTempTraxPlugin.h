// TTempTraxPlugin: reads up to four temperature probes of a TempTrax device, over TCP (the
// network model: "GET /temp", fields split at '|') or over a serial port (the serial model:
// "\n\n" written, lines read up to the battery line), checks each enabled probe against its
// limits and stores each reading. Temperatures are held in degrees Celsius; the display
// scale serves the form, the texts, the chart units and the values read back for display.
// Made by class name; like every agent, one thread at a time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "agents/TTempTraxProbe.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TTempTraxPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TTempTraxPlugin, "TTavrixPlugin")

 public:
  static constexpr int kProbeCount = 4;
  // Probe k is stored under parameter kFirstParameter - 1 + k.
  static constexpr uint8_t kFirstParameter = 26;
  static constexpr uint8_t kTemperatureParameter = 16;
  static constexpr uint32_t kDefaultPort = 80;
  // The models.
  static constexpr uint8_t kSerialModel = 0;
  static constexpr uint8_t kNetworkModel = 1;
  // The reading of a probe that is not connected (exactly this text).
  static constexpr const char* kNotConnected = "-99.9";
  // How long the network read waits for the device's reply.
  static constexpr std::chrono::seconds kNetworkReadTimeout{30};
  // Language texts.
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kPortInvalidText = 145;
  static constexpr uint32_t kPortEmptyText = 146;
  static constexpr uint32_t kDescriptionText = 434;
  static constexpr uint32_t kPortOpenFailedText = 435;
  static constexpr uint32_t kNoAnswerText = 436;
  static constexpr uint32_t kNotConnectedText = 437;
  static constexpr uint32_t kBelowMinimumText = 438;  // 438 to 440 by scale
  static constexpr uint32_t kAboveMaximumText = 441;  // 441 to 443 by scale
  static constexpr uint32_t kProbeFailureText = 444;
  static constexpr uint32_t kReadingText = 445;  // 445 to 447 by scale
  static constexpr uint32_t kProbeInfoText = 449;
  static constexpr uint32_t kMaximumEmptyText = 450;
  static constexpr uint32_t kMinimumEmptyText = 451;
  static constexpr uint32_t kDevicePageTitle = 452;
  static constexpr uint32_t kModelLabel = 453;
  static constexpr uint32_t kModelHelp = 454;
  static constexpr uint32_t kScaleLabel = 455;
  static constexpr uint32_t kScaleHelp = 456;
  static constexpr uint32_t kPortLabel = 457;
  static constexpr uint32_t kPortHelp = 458;
  static constexpr uint32_t kComPortLabel = 459;
  static constexpr uint32_t kComPortHelp = 460;
  static constexpr uint32_t kLaterProbePageTitle = 461;
  static constexpr uint32_t kProbePageTitle = 462;
  static constexpr uint32_t kMaximumLabel = 463;
  static constexpr uint32_t kMaximumHelp = 464;
  static constexpr uint32_t kMinimumLabel = 465;
  static constexpr uint32_t kMinimumHelp = 466;
  static constexpr uint32_t kLocationLabel = 467;
  static constexpr uint32_t kLocationHelp = 468;
  static constexpr uint32_t kEnableLabel = 469;
  static constexpr uint32_t kEnableHelp = 470;

  TTempTraxPlugin();

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void ConvertStatisticsValues(uint16_t parameterId, TPtrArray<TStatSample>& samples) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  void CopyStatisticsFrom(const TTavrixPlugin& other) override;
  void AttachStatistics(bool spreadFirstTest) override;

  // Probe index 0 to 3.
  TTempTraxProbe& GetProbe(int index) { return m_probes[static_cast<size_t>(index)]; }
  const TTempTraxProbe& GetProbe(int index) const { return m_probes[static_cast<size_t>(index)]; }
  uint32_t GetScale() const { return m_scale; }
  void SetScale(uint32_t scale) { m_scale = scale; }
  uint32_t GetComPort() const { return m_comPort; }
  void SetComPort(uint32_t port) { m_comPort = port; }
  uint8_t GetModel() const { return m_model; }
  void SetModel(uint8_t model) { m_model = model; }
  // The network read's wait for the reply (tests shorten it); copied with the agent.
  void SetNetworkReadTimeout(std::chrono::seconds timeout) { m_networkReadTimeout = timeout; }

  // The network device's reply cut at '|': the fields that are not empty, each trimmed.
  static void SplitNetworkReply(const TString& reply, TPtrArray<TString>& fields);
  // The serial device's answer cut at CR and LF: the lines that are not empty, up to the
  // battery line (which holds no reading).
  static void SplitSerialReply(const TString& text, TPtrArray<TString>& lines);
  // A reading in degrees Fahrenheit as degrees Celsius.
  static float ReadingToCelsius(const TString& reading);

  // Checks a reading (degrees Celsius) of probe k (1 to 4) against its limits: the info text
  // always, the failure text when it is out of range; true when it passes.
  bool CheckProbe(int k, float celsius, TString& info, TString& failure) const;

 private:
  // The device's reply, cut into fields (network) or lines (serial); false when the device
  // could not be read.
  bool ReadNetwork(TPtrArray<TString>& fields);
  bool ReadSerial(TPtrArray<TString>& lines, bool regular);
  void StoreProbeValue(int k, float celsius);
  // The limits and unit of each probe's parameter, as the display scale shows them.
  void ApplyProbeParameters();
  const char* ScaleName() const;
  // The offset of a text chosen by the display scale (Celsius 0, Fahrenheit 1, Kelvin 2).
  uint32_t ScaleOffset() const;

  std::array<TTempTraxProbe, kProbeCount> m_probes;
  uint32_t m_probeLoadCursor = 0;
  uint32_t m_scale = TTempTraxProbe::kCelsius;
  uint32_t m_comPort = 1;
  uint8_t m_model = kNetworkModel;
  std::chrono::seconds m_networkReadTimeout = kNetworkReadTimeout;
};

}  // namespace ov
