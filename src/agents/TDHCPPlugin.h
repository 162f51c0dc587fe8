// TDHCPPlugin: checks that the owner host answers as a DHCP server by playing a DHCP client
// towards it: discover, request the offered address, release it once acknowledged. Only
// replies with the transaction id sent and from the owner (its server identifier or source
// address) count. The client port 68 can be held by one socket only, so one process-wide
// mutex lets one test at a time run. Made by class name; one thread at a time per agent.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TDhcpMessage;
class TSocket;

class TDHCPPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TDHCPPlugin, "TTavrixPlugin")

 public:
  // No logon fields, not active until switched on.
  static constexpr uint32_t kFlags = kNoLogonFields;
  static constexpr uint16_t kServerPort = 67;
  static constexpr uint16_t kClientPort = 68;
  static constexpr uint32_t kFirstTransactionId = 4242;
  static constexpr int kAttempts = 5;
  // Each attempt ends this long after it began, however many datagrams arrive.
  static constexpr std::chrono::milliseconds kAttemptWait{2000};
  static constexpr int kReceiveBytes = 4096;
  // Message types (option 53).
  static constexpr uint8_t kDiscover = 1;
  static constexpr uint8_t kOffer = 2;
  static constexpr uint8_t kRequest = 3;
  static constexpr uint8_t kAck = 5;
  static constexpr uint8_t kNak = 6;
  static constexpr uint8_t kRelease = 7;
  static constexpr uint8_t kRequestedAddressOption = 50;
  static constexpr uint8_t kServerIdOption = 54;
  // Language texts.
  static constexpr uint32_t kConnectFailedText = 0;
  static constexpr uint32_t kBindFailedText = 66;
  static constexpr uint32_t kNoAnswerText = 67;
  static constexpr uint32_t kRefusedText = 68;
  static constexpr uint32_t kNoAdapterText = 69;
  static constexpr uint32_t kDescriptionText = 235;
  static constexpr uint32_t kNakText = 526;
  static constexpr uint32_t kLeasedText = 527;

  TDHCPPlugin();

  bool Test(bool regular) override;

  // The mutex every test holds while it runs (tests of the agent hold it to see others
  // wait).
  static std::mutex& ClientPortMutex();

 private:
  bool Fail(bool regular, uint32_t text);
  // A message with the fields every message of the agent carries.
  TDhcpMessage MakeMessage(uint32_t transactionId, uint8_t type) const;
  bool Send(TSocket& socket, const TDhcpMessage& message) const;

  TString m_hardwareText;
  TString m_serverAddress;
  uint32_t m_serverBytes = 0;  // network order
};

}  // namespace ov
