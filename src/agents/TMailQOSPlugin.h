// TMailQOSPlugin: tests a mail service end to end. Each test sends a marked test mail through
// the configured SMTP server to a dedicated mailbox, waits the mail time-out, fetches it back
// by POP3 from the agent's object and empties the box (TMailQOSClient does the mail work), and
// stores the delivery, send and login times (parameters 12, 18, 19). With the EICAR option
// the mail carries the EICAR test file and the test fails when it survives the mail path.
// One thread at a time, like every agent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TMailQOSPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TMailQOSPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kDeliveryParameter = 12;
  static constexpr uint8_t kSendParameter = 18;
  static constexpr uint8_t kLoginParameter = 19;
  // Every own parameter needs the status series beside it.
  static constexpr uint32_t kParameterFlags = 0x04;
  static constexpr uint16_t kPop3Port = 110;
  static constexpr uint32_t kTestInterval = 600;
  static constexpr uint32_t kDefaultMailTimeout = 15;
  static constexpr uint32_t kDefaultSmtpPort = 25;
  static constexpr float kNoValue = -10000.0f;
  // The EICAR test file beside the executable, and the most of it that is read.
  static constexpr const char* kEicarFile = "eicar.com";
  static constexpr size_t kEicarBufferSize = 4096;
  static constexpr const char* kEicarLoadFailedText =
      "Failed to load the EICAR test file, test aborted.";
  static constexpr const char* kNoOwnerText = "Agent parent object";
  static constexpr const char* kAddressControlText =
      "Mail address can not contain CR, LF or NUL";
  // Language texts.
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kDescriptionText = 397;
  static constexpr uint32_t kPassedText = 401;
  static constexpr uint32_t kTimeoutEmptyText = 402;
  static constexpr uint32_t kTimeoutDigitsText = 403;
  static constexpr uint32_t kSmtpPortEmptyText = 404;
  static constexpr uint32_t kSmtpPortDigitsText = 405;
  static constexpr uint32_t kSmtpServerEmptyText = 406;
  static constexpr uint32_t kAddressEmptyText = 407;
  static constexpr uint32_t kPageTitleText = 408;
  static constexpr uint32_t kTimeoutLabelText = 409;
  static constexpr uint32_t kTimeoutHelpText = 410;
  static constexpr uint32_t kPop3PortLabelText = 411;
  static constexpr uint32_t kPop3PortHelpText = 412;
  static constexpr uint32_t kSmtpPortLabelText = 413;
  static constexpr uint32_t kSmtpPortHelpText = 414;
  static constexpr uint32_t kSmtpServerLabelText = 415;
  static constexpr uint32_t kSmtpServerHelpText = 416;
  static constexpr uint32_t kAddressLabelText = 417;
  static constexpr uint32_t kAddressHelpText = 418;
  static constexpr uint32_t kPop3ServerLabelText = 559;
  static constexpr uint32_t kPop3ServerHelpText = 560;
  static constexpr uint32_t kEicarLabelText = 561;
  static constexpr uint32_t kEicarHelpText = 562;
  // Settings keys, in the order they are written.
  static constexpr const char* kMailTimeoutKey = "MAIL_TIMEOUT";
  static constexpr const char* kSmtpServerKey = "SMTP_SERVER";
  static constexpr const char* kSmtpPortKey = "SMTP_PORT";
  static constexpr const char* kMailAddressKey = "MAIL_ADDR";
  static constexpr const char* kEicarFlagKey = "EICAR_FLAG";

  TMailQOSPlugin();

  // The program's defaults, then the kind's own test interval: each test sends a mail.
  void ApplyContextDefaults() override;
  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  void CopyStatisticsFrom(const TTavrixPlugin& other) override;
  void AttachStatistics(bool spreadFirstTest) override;

  // Loads the EICAR test file (enciphered with the installation's data-file key) into
  // bytes; with checkOnly it only checks that the file opens. False when it cannot be read,
  // or holds kEicarBufferSize bytes or more.
  bool LoadEicarFile(std::vector<uint8_t>& bytes, bool checkOnly) const;

  uint32_t GetMailTimeout() const { return m_mailTimeout; }
  void SetMailTimeout(uint32_t seconds) { m_mailTimeout = seconds; }
  uint32_t GetSmtpPort() const { return m_smtpPort; }
  void SetSmtpPort(uint32_t port) { m_smtpPort = port; }
  TString GetSmtpServer() const { return m_smtpServer; }
  void SetSmtpServer(const TString& server) { m_smtpServer = server; }
  TString GetMailAddress() const { return m_mailAddress; }
  void SetMailAddress(const TString& address) { m_mailAddress = address; }
  bool GetEicarFlag() const { return m_eicar; }
  void SetEicarFlag(bool on) { m_eicar = on; }

 private:
  // Stores the no-value marker into the three series, sets the result text, logs it when
  // regular; false.
  bool Fail(bool regular, const TString& text);
  void StoreValue(uint8_t parameter, uint32_t time, float value);
  void CopyOwnValues(const TMailQOSPlugin& other);

  bool m_eicar = false;
  uint32_t m_mailTimeout = kDefaultMailTimeout;
  uint32_t m_smtpPort = kDefaultSmtpPort;
  TString m_smtpServer;
  TString m_mailAddress;
};

}  // namespace ov
