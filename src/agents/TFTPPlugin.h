// TFTPPlugin: tests an FTP server: without credentials its greeting (a 220 reply, read until
// its last line is complete or 2 s passed); with a user name or password a log-on in active
// mode and a PWD query.
// One thread at a time, like every agent.
#pragma once

#include <chrono>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TFTPPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TFTPPlugin, "TTavrixPlugin")

 public:
  static constexpr const char* kGreetingPassed = "FTP service is available";
  static constexpr const char* kLoginPassed =
      "FTP service is available, connection attempt successful";
  static constexpr const char* kLoginDenied = "Incorrect username or password";
  static constexpr int kGreetingBytes = 4096;
  static constexpr std::chrono::seconds kGreetingWait{2};
  static const TDeclaration kDeclaration;

  TFTPPlugin();

  // With a logon the transfer library connects itself.
  bool ConnectsFirst(bool& /*keepAlive*/) const override {
    return GetUserName().IsEmpty() && GetPassword().IsEmpty();
  }
  std::chrono::milliseconds GreetingFirst() const override { return kGreetingWait; }
  bool Test(bool regular) override;
};

}  // namespace ov
