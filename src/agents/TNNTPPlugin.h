// TNNTPPlugin: tests a news server: the greeting (one receive within 2 s) must hold the reply
// code 200, then QUIT is sent without waiting for its answer.
// One thread at a time, like every agent.
#pragma once

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TNNTPPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TNNTPPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 531;
  static constexpr int kGreetingBytes = 4096;
  static constexpr int kGreetingSeconds = 2;
  static const TDeclaration kDeclaration;

  TNNTPPlugin();
  bool Test(bool regular) override;
};

}  // namespace ov
