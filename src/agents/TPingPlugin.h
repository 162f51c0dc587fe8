// TPingPlugin: tests whether a host answers ICMP echoes fast enough: pings the object's address
// (and an optional extra address), compares the average reply time with its time-out and the
// loss with its limit, stores both as statistics parameters 6 and 7, and can add a trace route
// to the object to the error record of a failed test. One thread at a time, like every agent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "clients/TIcmpApi.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TPingPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TPingPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kAverageParameter = 6;
  static constexpr uint8_t kLossParameter = 7;
  // Both series need the status series beside them.
  static constexpr uint32_t kParameterFlags = 0x04;
  static constexpr uint32_t kDefaultPort = 25;
  static constexpr uint32_t kDefaultTimeout = 5000;
  static constexpr uint32_t kDefaultPackets = 3;
  static constexpr float kDefaultLossLimit = 50.0f;
  // The no-value marker of the statistics.
  static constexpr float kNoValue = -10000.0f;
  // Language texts.
  static constexpr uint32_t kNotStartedText = 16;
  static constexpr uint32_t kNoAnswerText = 18;
  static constexpr uint32_t kTimeoutInvalidText = 82;
  static constexpr uint32_t kTimeoutNotNumberText = 83;
  static constexpr uint32_t kTimeoutLabelText = 84;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kTimeoutHelpText = 148;
  static constexpr uint32_t kDescriptionText = 214;
  static constexpr uint32_t kSlowText = 305;
  static constexpr uint32_t kLossText = 306;
  static constexpr uint32_t kLossLabelText = 307;
  static constexpr uint32_t kLossHelpText = 308;
  static constexpr uint32_t kLossRangeText = 309;
  static constexpr uint32_t kLossNotNumberText = 310;
  static constexpr uint32_t kLossEmptyText = 311;
  static constexpr uint32_t kPacketsLabelText = 312;
  static constexpr uint32_t kPacketsHelpText = 313;
  static constexpr uint32_t kTraceLabelText = 314;
  static constexpr uint32_t kTraceHelpText = 315;
  static constexpr uint32_t kResultText = 336;
  static constexpr uint32_t kPageTitleText = 337;
  static constexpr uint32_t kExtraSlowText = 537;
  static constexpr uint32_t kExtraLossText = 538;
  static constexpr uint32_t kExtraNoAnswerText = 539;
  static constexpr uint32_t kExtraLabelText = 540;
  static constexpr uint32_t kExtraHelpText = 541;
  static constexpr uint32_t kExtraResultText = 542;
  // Settings keys, in the order they are written.
  static constexpr const char* kTimeoutKey = "TAVRIX_PING_TIM";
  static constexpr const char* kLossLimitKey = "TAVRIX_PING_PL";
  static constexpr const char* kPacketsKey = "TAVRIX_PING_PTS";
  static constexpr const char* kTraceKey = "TAVRIX_PING_ITR";
  static constexpr const char* kExtraAddressKey = "TAVRIX_PING_ALT";

  // Makes the ICMP client of one ping run or trace route (tests hand in scripted ones).
  using TIcmpApiFactory = std::function<std::unique_ptr<TIcmpApi>()>;

  TPingPlugin();

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;
  void AttachStatistics(bool spreadFirstTest) override;

  // Stores the average and the loss into parameters 6 and 7, stamped now.
  void StoreStatistics(float average, float loss);
  // The result text: `text`, or else language text 336 (SetExtraResult: 542) with the average
  // and the loss cut to integers.
  void SetResult(uint32_t average, float loss, const char* text = nullptr);
  void SetExtraResult(uint32_t average, float loss, const char* text = nullptr);
  // Appends the trace route to the object's address to text.
  void BuildTraceLog(TString& text);

  uint32_t GetTimeout() const { return m_timeout; }
  void SetTimeout(uint32_t milliseconds) { m_timeout = milliseconds; }
  uint32_t GetPacketsToSend() const { return m_packetsToSend; }
  void SetPacketsToSend(uint32_t count) { m_packetsToSend = count; }
  float GetLossLimit() const { return m_lossLimit; }
  void SetLossLimit(float percent) { m_lossLimit = percent; }
  bool GetIncludeTrace() const { return m_includeTrace != 0; }
  void SetIncludeTrace(bool on) { m_includeTrace = on ? 1 : 0; }
  const TString& GetExtraAddress() const { return m_extraAddress; }
  void SetExtraAddress(const TString& address) { m_extraAddress = address; }
  // Copied with the agent, so a working copy uses it too.
  void SetIcmpApiFactory(TIcmpApiFactory factory) { m_icmpFactory = std::move(factory); }

 private:
  std::unique_ptr<TIcmpApi> MakeIcmpApi() const;
  void ApplyThresholds();
  // Records the error (when regular), sets the result text; false.
  bool Fail(bool regular, const TString& error, const TString& result);

  uint32_t m_timeout = kDefaultTimeout;
  uint32_t m_packetsToSend = kDefaultPackets;
  float m_lossLimit = kDefaultLossLimit;
  uint8_t m_includeTrace = 0;
  TString m_extraAddress;
  TIcmpApiFactory m_icmpFactory;
};

}  // namespace ov
