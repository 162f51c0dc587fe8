// TTFTPPlugin: tests that a TFTP server answers: one read request over UDP to the owner's
// address and the agent's port, then up to ten one-second waits for any datagram with a
// non-zero opcode (an error packet for the missing file counts: the server is there). Like
// every agent: one thread at a time.
#pragma once

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TTFTPPlugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TTFTPPlugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 505;
  static constexpr const char* kUnavailableText = "TFTP service is unavailable";
  // A data packet's 512 bytes and its 4-byte header.
  static constexpr int kReceiveSize = 516;
  static constexpr int kAttempts = 10;
  static const TDeclaration kDeclaration;

  TTFTPPlugin();
  bool Test(bool regular) override;
};

}  // namespace ov
