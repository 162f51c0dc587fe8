#include "agents/TDHCPPlugin.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "clients/SocketLookups.h"
#include "clients/TDhcpMessage.h"
#include "clients/TSocket.h"
#include "platform/MacAddress.h"

namespace ov {

namespace {

// The server identifier of a reply (network order); 0 when it has none of four bytes.
uint32_t ServerIdentifier(const TDhcpMessage& message) {
  for (const TDhcpOption& option : message.GetOptions()) {
    if (option.code == TDHCPPlugin::kServerIdOption && option.data.size() == 4) {
      uint32_t value = 0;
      std::memcpy(&value, option.data.data(), 4);
      return value;
    }
  }
  return 0;
}

TString DottedAddress(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{};
  address.s_addr = networkOrder;
  ::inet_ntop(AF_INET, &address, text, sizeof(text));
  return TString(text);
}

}  // namespace

std::mutex& TDHCPPlugin::ClientPortMutex() {
  static std::mutex mutex;
  return mutex;
}

TDHCPPlugin::TDHCPPlugin() : TTavrixPlugin(kFlags) {
  SetName("DHCP");
  SetTypeName("DHCP");
  SetIcon("sym_dhcp.gif");
  SetTextIcon("txt_dhcp.gif");
  SetHelpPage("doc.xsi?docpage=254.htm");
  SetDescriptionText(kDescriptionText);
}

bool TDHCPPlugin::Fail(bool regular, uint32_t text) {
  const TString message = LanguageText(text);
  if (regular) AddError(message);
  SetResultText(message.CStr());
  return false;
}

TDhcpMessage TDHCPPlugin::MakeMessage(uint32_t transactionId, uint8_t type) const {
  TDhcpMessage message;
  message.SetTransactionId(transactionId);
  message.SetSeconds(0);
  // The adapter address as 12 hexadecimal characters (hardware length 12): what peers have
  // always seen of this client.
  message.SetClientHardwareAddress(m_hardwareText.CStr());
  message.AddOption(TDhcpMessage::kMessageTypeOption, &type, 1);
  return message;
}

bool TDHCPPlugin::Send(TSocket& socket, const TDhcpMessage& message) const {
  const std::vector<uint8_t> bytes = message.Encode();
  const int length = static_cast<int>(bytes.size());
  return socket.SendTo(reinterpret_cast<const char*>(bytes.data()), length, kServerPort,
                       m_serverAddress) == length;
}

bool TDHCPPlugin::Test(bool regular) {
  // Port 68 takes one socket: every DHCP test of the process waits for the one that runs.
  std::lock_guard<std::mutex> turn(ClientPortMutex());
  platform::MacAddress mac{};
  if (platform::LookUpOwnAdapterMac(mac)) return Fail(regular, kNoAdapterText);
  char hex[13] = {};
  std::snprintf(hex, sizeof(hex), "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  m_hardwareText = hex;

  m_serverAddress = GetHostAddress();
  LookupHostAddress(GetHostAddress(), m_serverAddress);
  in_addr parsed{};
  if (::inet_pton(AF_INET, m_serverAddress.CStr(), &parsed) != 1) {
    return Fail(regular, kConnectFailedText);
  }
  m_serverBytes = parsed.s_addr;
  // Not connected: a server port that is closed must not turn the replies' wait into
  // errors of the sending socket.
  TSocket server;
  if (!server.Create(0, TSocket::kUdp)) return Fail(regular, kConnectFailedText);
  TSocket client;
  if (!client.Create(0, TSocket::kUdp) || !client.Bind(kClientPort)) {
    return Fail(regular, kBindFailedText);
  }
  client.SetNonBlocking();

  TString progress = "(0)";
  std::vector<char> buffer(kReceiveBytes);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    uint32_t transactionId = kFirstTransactionId;
    Send(server, MakeMessage(transactionId, kDiscover));
    const auto deadline = std::chrono::steady_clock::now() + kAttemptWait;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !client.WaitReadableFor(left)) break;
      uint16_t port = 0;
      TString from;
      const int count = client.ReceiveFrom(buffer.data(), kReceiveBytes, port, from);
      if (count <= 0) continue;
      TDhcpMessage reply;
      reply.Decode(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(count));
      // Another client's exchange, or another server's answer, is none of this test's.
      if (reply.GetOp() != 2 || reply.GetTransactionId() != transactionId) continue;
      if (ServerIdentifier(reply) != m_serverBytes && from != m_serverAddress) continue;
      if (reply.HasMessageType(kOffer)) {
        TDhcpMessage request = MakeMessage(reply.GetTransactionId(), kRequest);
        const uint32_t offered = reply.GetYourAddress();
        request.AddOption(kRequestedAddressOption, &offered, 4);
        request.AddOption(kServerIdOption, &m_serverBytes, 4);
        transactionId = reply.GetTransactionId();
        Send(server, request);
        progress = "(1)";
      } else if (reply.HasMessageType(kAck)) {
        // The lease goes back at once (RFC 2131: ciaddr the leased address, the server's
        // identifier); no answer is awaited.
        TDhcpMessage release = MakeMessage(reply.GetTransactionId(), kRelease);
        release.SetClientAddress(reply.GetYourAddress());
        release.AddOption(kServerIdOption, &m_serverBytes, 4);
        Send(server, release);
        SetResultText((LanguageText(kLeasedText) + " (" + DottedAddress(reply.GetYourAddress()) +
                       ")")
                          .CStr());
        return true;
      } else if (reply.HasMessageType(kNak)) {
        if (regular) AddError(LanguageText(kRefusedText));
        SetResultText(LanguageText(kNakText).CStr());
        return false;
      } else {
        progress = "(4)";
      }
    }
  }
  if (regular) AddError(LanguageText(kNoAnswerText));
  SetResultText((LanguageText(kNoAnswerText) + progress).CStr());
  return false;
}

}  // namespace ov
