#include "actions/TWakeonlanThread.h"

#include <sys/socket.h>

#include <chrono>
#include <thread>
#include <utility>

#include "clients/TSocket.h"
#include "foundation/CaughtException.h"

namespace ov {

namespace {

// How often a pause looks at the manager's running flag.
constexpr std::chrono::milliseconds kStopCheck{20};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TWakeonlanThread::TWakeonlanThread(TThreadRegistry::TTicket ticket, std::function<bool()> running,
                                   TLog log)
    : platform::Thread("wake-on-LAN"),
      m_ticket(std::move(ticket)),
      m_running(std::move(running)),
      m_log(std::move(log)) {
  SetAutoDelete(true);
}

TWakeonlanThread::~TWakeonlanThread() = default;

TWakeonlanThread::TPacket TWakeonlanThread::BuildMagicPacket(const TString& macAddress) {
  std::string digits;
  for (char c : macAddress.View()) {
    if (c != '-' && c != ':') digits += c;
  }
  std::array<uint8_t, 6> mac{};
  for (std::size_t i = 0; i < mac.size() && i * 2 < digits.size(); ++i) {
    // As far as the pair is a hexadecimal number: "4g" gives 4, "g4" gives 0.
    int value = 0;
    for (std::size_t j = i * 2; j < i * 2 + 2 && j < digits.size(); ++j) {
      const int digit = HexDigit(digits[j]);
      if (digit < 0) break;
      value = value * 16 + digit;
    }
    mac[i] = static_cast<uint8_t>(value);
  }
  TPacket packet{};
  for (std::size_t i = 0; i < 6; ++i) packet[i] = 0xFF;
  for (std::size_t copy = 0; copy < 16; ++copy) {
    for (std::size_t i = 0; i < mac.size(); ++i) packet[6 + copy * 6 + i] = mac[i];
  }
  return packet;
}

bool TWakeonlanThread::Pause() const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(m_delaySeconds);
  while (m_running()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kStopCheck));
  }
  return false;
}

void TWakeonlanThread::Run() {
  try {
    const TPacket packet = BuildMagicPacket(m_macAddress);
    TSocket socket;
    const int on = 1;
    // Errors go unreported: the executor has already logged the signal as sent.
    if (!socket.Create(0, TSocket::kUdp) ||
        !socket.SetOption(SOL_SOCKET, SO_BROADCAST, &on, sizeof(on))) {
      return;
    }
    for (uint32_t i = 0; i < m_packetCount && m_running(); ++i) {
      socket.SendTo(reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()),
                    kPort, "255.255.255.255");
      if (!Pause()) break;
    }
    socket.Close();
  } catch (...) {
    // An exception ends the run as a failed send would, but not without a word.
    LogCaughtException("the Wake-on-LAN thread", m_log);
  }
}

}  // namespace ov
