// TRDPPlugin: tests a remote desktop server: the connection is made, nothing is exchanged.
// One thread at a time, like every agent.
#pragma once

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TRDPPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TRDPPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 494;
  static const TDeclaration kDeclaration;

  TRDPPlugin();

  bool ConnectsFirst(bool& /*keepAlive*/) const override { return true; }
  bool Test(bool regular) override;
};

}  // namespace ov
