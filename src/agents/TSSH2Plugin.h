// TSSH2Plugin: tests the SSH service of the owner's host. Without credentials the service
// must greet with "SSH"; with a user name and a password it logs on over SSH2, runs a
// harmless command and marks the host as a Unix host. One thread at a time, like every agent.
#pragma once

#include <chrono>

#include "agents/AgentSshClient.h"
#include "agents/TTcpServicePlugin.h"

namespace ov {

class TSSH2Plugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TSSH2Plugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 503;
  static constexpr uint32_t kLoginFailedText = 41;
  static constexpr uint32_t kUnixHostType = 2;
  static constexpr const char* kAppName = kAgentSshClientName;
  static constexpr const char* kCommand = "echo $OSTYPE";
  // The greeting without credentials: read until the version line is complete.
  static constexpr int kGreetingBytes = 4096;
  static constexpr std::chrono::seconds kGreetingWait{2};
  static const TDeclaration kDeclaration;

  TSSH2Plugin();

  // With a logon the SSH client connects itself.
  bool ConnectsFirst(bool& /*keepAlive*/) const override {
    return GetUserName().IsEmpty() || GetPassword().IsEmpty();
  }
  std::chrono::milliseconds GreetingFirst() const override { return kGreetingWait; }
  bool Test(bool regular) override;
};

}  // namespace ov
