// TPOP3Plugin: tests a POP3 server: its "+OK" greeting (read until its line is complete) and, with a user name and a password,
// USER, PASS and LIST, then QUIT.
// One thread at a time, like every agent.
#pragma once

#include <chrono>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TPOP3Plugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TPOP3Plugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kReadyText = 495;
  static constexpr uint32_t kLoggedInText = 496;
  static constexpr uint32_t kUserRefusedText = 13;
  static constexpr uint32_t kPasswordRefusedText = 14;
  static constexpr uint32_t kListRefusedText = 15;
  static constexpr int kReplyBytes = 65535;
  static constexpr int kReplySeconds = 2;
  static constexpr std::chrono::seconds kGreetingWait{kReplySeconds};
  static const TDeclaration kDeclaration;

  TPOP3Plugin();

  // Not when the stored logon values are refused before any connect.
  bool ConnectsFirst(bool& /*keepAlive*/) const override {
    TString refusal;
    return !HasCredentials() || CheckLogonValues(refusal);
  }
  std::chrono::milliseconds GreetingFirst() const override { return kGreetingWait; }
  bool Test(bool regular) override;
};

}  // namespace ov
