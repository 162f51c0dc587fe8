// TSMTPPlugin: tests an SMTP server: a greeting holding "220", then QUIT. The logon fields of its
// form are stored but not used.
// One thread at a time, like every agent.
#pragma once

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TSMTPPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TSMTPPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 497;
  static constexpr int kGreetingBytes = 4096;
  static constexpr int kGreetingSeconds = 5;
  static const TDeclaration kDeclaration;

  TSMTPPlugin();
  bool Test(bool regular) override;
};

}  // namespace ov
