// TICAPlugin: tests a Citrix ICA server: a connection with keep-alive on, nothing exchanged.
// One thread at a time, like every agent.
#pragma once

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TICAPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TICAPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 499;
  static const TDeclaration kDeclaration;

  TICAPlugin();

  // Keep-alive is on before the handshake, as the kind's own connect sets it.
  bool ConnectsFirst(bool& keepAlive) const override {
    keepAlive = true;
    return true;
  }
  bool Test(bool regular) override;
};

}  // namespace ov
