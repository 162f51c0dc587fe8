// THostResourcePlugin: what the agents that read a host's performance data share: the
// Windows step of their test (the share connection with the agent's credentials, the host's
// performance-data record, the agent's query, and the texts, error record and no-value
// marker of each way it can fail), their own statistics parameter with its threshold line,
// and the storing of a measured value. Has no class record and is never made by name. Like
// every agent: one thread at a time (the caller holds the agent's lock; a test runs on its
// own working copy).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/TPerfHost.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class THostResourcePlugin : public TTavrixPlugin {
 public:
  // Active, not tried by the auto-scan, no common logon fields (they show the Windows ones).
  static constexpr uint32_t kHostAgentFlags = kActive | kNoLogonFields;
  // Why a value could not be read from a host this program can read.
  static constexpr const char* kAccessDenied = "Access denied";
  static constexpr uint32_t kMissingFieldText = 123;

  // The language texts of the Windows step: the format of the logon failure's error record
  // and the format of the message of a value that could not be read.
  struct TWindowsTexts {
    uint32_t logonFormat;
    uint32_t failureFormat;
  };
  // The query of an agent: reads its value from the host record; false when it cannot.
  using TQuery = std::function<bool(TPerfHost& host, const TString& hostName)>;

  // The description is a text of the context's language.
  void SetContext(IAgentContext* context) override;
  // The base binding, then the own parameter to its store with its threshold.
  void AttachStatistics(bool spreadFirstTest) override;

  // Stores the value in the own parameter's store, stamped now; nothing without a store.
  void StoreStatisticsValue(float value);

 protected:
  // parameterId: the own statistics parameter (declared with flag bits 4 and sub-id 0).
  THostResourcePlugin(const char* displayName, uint32_t descriptionText, uint8_t parameterId);

  // The configured limit as the own parameter's threshold line shows it.
  virtual double GetStatisticsThreshold() const = 0;
  // Sets the own parameter's threshold line to the limit (after the form changed it).
  void ApplyStatisticsThreshold();

  // The Windows step: the record of the owner's host, held for the caller's further reads,
  // once the query read its value; null when the test failed here, with the result text,
  // error record and no-value marker set. A logon failure is recorded whatever `regular`
  // says; a host whose data this platform cannot read fails with the text saying so.
  TRefPtr<TPerfHost> RunWindowsStep(bool regular, const TWindowsTexts& texts,
                                    const TQuery& query);

  // Digits and points only: no sign, no exponent, no unit (the limits of the forms).
  static bool IsDecimalText(std::string_view text);
  // The clock the queries pause on between their samples.
  const platform::Clock& GetQueryClock() const;

 private:
  uint32_t m_descriptionText;
  uint8_t m_parameterId;
};

}  // namespace ov
