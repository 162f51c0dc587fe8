// TSMTPPlugin: tests an SMTP server: a greeting whose last line begins with the code 220, read
// until that line is complete or 5 s passed, then QUIT. The logon fields of its form are
// stored but not used.
// One thread at a time, like every agent.
#pragma once

#include <chrono>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TSMTPPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TSMTPPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 497;
  static constexpr int kGreetingBytes = 4096;
  static constexpr std::chrono::seconds kGreetingWait{5};
  static const TDeclaration kDeclaration;

  TSMTPPlugin();

  bool ConnectsFirst(bool& /*keepAlive*/) const override { return true; }
  std::chrono::milliseconds GreetingFirst() const override { return kGreetingWait; }
  bool Test(bool regular) override;
};

}  // namespace ov
