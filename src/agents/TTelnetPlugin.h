// TTelnetPlugin: tests a Telnet server: the connection is made and a first answer waited for (2 s);
// only a failing receive fails.
// One thread at a time, like every agent.
#pragma once

#include <chrono>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TTelnetPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TTelnetPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 504;
  static constexpr int kAnswerBytes = 4096;
  static constexpr int kAnswerSeconds = 2;
  static const TDeclaration kDeclaration;

  TTelnetPlugin();

  bool ConnectsFirst(bool& /*keepAlive*/) const override { return true; }
  // The first answer is waited for on the test road's loop too: a server that keeps silent
  // holds no thread for those seconds.
  std::chrono::milliseconds GreetingFirst() const override {
    return std::chrono::seconds(kAnswerSeconds);
  }
  bool Test(bool regular) override;
};

}  // namespace ov
