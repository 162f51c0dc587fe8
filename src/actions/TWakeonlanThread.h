// TWakeonlanThread: broadcasts the wake-on-LAN magic packets of one job, a pause apart, so
// that the action thread is free again at once. Made with `new` by the executor and started
// with a ticket of the manager's thread registry; it deletes itself when its run ends. The
// pauses end at once when the manager stops (the packets left are dropped), so it never
// outlives the manager. Fields are set before Start; afterwards only the thread touches them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/TThreadRegistry.h"
#include "foundation/TString.h"
#include "platform/Thread.h"

namespace ov {

class TWakeonlanThread final : public platform::Thread {
 public:
  static constexpr uint16_t kPort = 9;
  static constexpr std::size_t kPacketSize = 102;
  using TPacket = std::array<uint8_t, kPacketSize>;

  using TLog = std::function<void(const TString& text)>;

  // `running` tells whether the manager still runs; `log` writes a system message (group 0);
  // the ticket is released as the thread's last act.
  TWakeonlanThread(TThreadRegistry::TTicket ticket, std::function<bool()> running, TLog log);
  ~TWakeonlanThread() override;

  // The MAC address text with or without "-" and ":" separators: two hexadecimal digits per
  // byte, characters beyond the twelfth ignored, missing bytes 0.
  static TPacket BuildMagicPacket(const TString& macAddress);

  TString m_macAddress;
  uint32_t m_delaySeconds = 5;
  uint32_t m_packetCount = 5;

 protected:
  void Run() override;

 private:
  // Sleeps the delay unless the manager stops first; false when it stopped.
  bool Pause() const;

  // First: released last, after everything else of the object is gone.
  TThreadRegistry::TTicket m_ticket;
  std::function<bool()> m_running;
  TLog m_log;
};

}  // namespace ov
