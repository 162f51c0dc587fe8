// TTavrixTestPlugin: tests another server of this kind through its XML command port: logs on
// with the agent's user name and password, then asks for the status; both answers must be
// "OK". Each message is enciphered with the shared message key into one 1024-byte send, and
// each answer is one receive. Made by class name; one thread at a time, like every agent.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TTavrixTestPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TTavrixTestPlugin, "TTavrixPlugin")

 public:
  // Active, no logon fields on the common form, not tried by the auto-scan.
  static constexpr uint32_t kFlags = kActive | kNoLogonFields;
  // Every message leaves as exactly this many bytes; an answer is one receive of at most as
  // many.
  static constexpr int kMessageBytes = 1024;
  // A peer that accepts and stays silent must not hold the test thread for ever.
  static constexpr std::chrono::milliseconds kReceiveLimit{30000};
  // The text before the refused log-on's word in the error log.
  static constexpr const char* kRefusedPrefix = "Test failed, ";
  // Without a valid message key nothing readable can be sent.
  static constexpr const char* kNoKeyText = "No valid XML command port key (SRVXML_KEY) is set.";
  // Language texts.
  static constexpr uint32_t kPassedText = 529;
  static constexpr uint32_t kRefusedText = 530;
  static constexpr uint32_t kPageTitleText = 387;
  static constexpr uint32_t kPortLabelText = 388;
  static const TDeclaration kDeclaration;

  TTavrixTestPlugin();

  bool ConnectsFirst(bool& /*keepAlive*/) const override { return true; }

  bool Test(bool regular) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;

  // How long one receive may wait (tests shorten it); not copied.
  void SetReceiveLimit(std::chrono::milliseconds limit) { m_receiveLimit = limit; }

 private:
  // Sends the message enciphered in one zero-filled block of 1024 bytes; false on an error.
  bool SendMessage(TSocket& socket, const std::string& key, const TString& text);
  // One receive within the limit, deciphered and cut at its first zero byte: -1 on an error
  // or time-out, 0 when the peer closed, else the bytes received.
  int ReceiveAnswer(TSocket& socket, const std::string& key, std::string& text);

  std::chrono::milliseconds m_receiveLimit = kReceiveLimit;
};

}  // namespace ov
