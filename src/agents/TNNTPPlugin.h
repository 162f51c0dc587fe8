// TNNTPPlugin: tests a news server: the greeting (read until its line is complete or 2 s
// passed) must begin with the reply code 200, then QUIT is sent without waiting for its
// answer.
// One thread at a time, like every agent.
#pragma once

#include <chrono>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TNNTPPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TNNTPPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 531;
  static constexpr int kGreetingBytes = 4096;
  static constexpr std::chrono::seconds kGreetingWait{2};
  static const TDeclaration kDeclaration;

  TNNTPPlugin();

  bool ConnectsFirst(bool& /*keepAlive*/) const override { return true; }
  std::chrono::milliseconds GreetingFirst() const override { return kGreetingWait; }
  bool Test(bool regular) override;
};

}  // namespace ov
