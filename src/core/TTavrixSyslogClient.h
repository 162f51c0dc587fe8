// TTavrixSyslogClient: forwards the system log to a syslog host, one UDP datagram per log line
// in the BSD syslog style ("<14> text" for system messages, "<11> text" for agent messages, at
// most 4095 bytes, no terminating zero). Each datagram uses a socket of its own. The host and
// port may be changed from another thread while a send runs; a mutex keeps the host whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/ISyslogDestination.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile;

class TTavrixSyslogClient final : public ISyslogDestination {
 public:
  static constexpr std::uint32_t kDefaultPort = 514;
  // Largest datagram: the formatted line without its terminating zero.
  static constexpr int kMaxDatagram = 4095;

  TTavrixSyslogClient() = default;
  TTavrixSyslogClient(const TTavrixSyslogClient&) = delete;
  TTavrixSyslogClient& operator=(const TTavrixSyslogClient&) = delete;

  bool SendSystemMessage(const char* text) override;
  bool SendAgentMessage(const char* text) override;
  // One datagram "<priority> text" to the host and port. Throws (TException with the socket
  // error text) when no socket can be made or connected, or the host cannot be resolved;
  // returns false when the send itself fails.
  bool Send(const char* priority, const char* text);

  // A text holding a letter is resolved as a host name and its first IPv4 address stored in
  // dotted form; a name that cannot be resolved throws and keeps the previous host. Any other
  // text is stored as it was passed.
  void SetHost(const TString& host);
  TString GetHost() const;
  void SetPort(std::uint32_t port) { m_port = port; }
  std::uint32_t GetPort() const { return m_port; }

  // The settings block: entry SYSLOG_CLIENT with TAVRIX_IP (string) and TAVRIX_PORT (32-bit).
  // LoadSettings expects the file positioned at the block's entry.
  void LoadSettings(TDataFile& file) override;
  void SaveSettings(TDataFile& file) const override;

 private:
  std::atomic<std::uint32_t> m_port{kDefaultPort};
  mutable std::mutex m_hostMutex;
  TString m_host = "localhost";
};

}  // namespace ov
