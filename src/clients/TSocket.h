// TSocket: the program's own TCP and UDP socket (IPv4) over the platform's socket layer;
// the clients, the listeners and the agents talk through it. It reports failures by its results and never
// throws; the operations marked "error hook" below also call OnError with the errno value,
// which subclasses override. Connect waits at most the connect time-out (init.cfg's default
// unless set): an unanswered SYN would otherwise hold the caller for about two minutes.
// A socket is used by one thread at a time; the only shared state is the reference count.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/TInitSettings.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "platform/TcpListener.h"
#include "platform/TcpStream.h"
#include "platform/UdpEndpoint.h"

namespace ov {

class TSocket : public TRefCounted {
 public:
  static constexpr int kNone = 0;
  static constexpr int kTcp = 1;
  static constexpr int kUdp = 2;
  static constexpr int kNoHandle = -1;
  static constexpr int32_t kIdleTimeoutSeconds = 5;
  // Sending blocks; a peer that never reads must not hold the thread for ever.
  static constexpr int kSendTimeoutSeconds = 30;

  TSocket();
  // Around a handle a listening socket accepted; port in network byte order as received.
  TSocket(int handle, const TString& peerAddress, uint16_t port);
  ~TSocket() override;
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  // Kind 1 a stream socket (TCP), 2 a datagram socket; any other kind false without a handle.
  // The first value is ignored (callers pass the port or 0).
  virtual bool Create(uint32_t ignored, int kind);
  // Resolves the host (a name by IsHostName, anything else a dotted address), keeps the dotted address and the port, connects within the connect time-out.
  // False when the name does not resolve, the time-out passes or the peer refuses.
  virtual bool Connect(const TString& host, uint16_t port);
  // The address Connect would connect to for a dotted host (no name): false for a name or
  // text that is no address, which Connect resolves or refuses itself.
  static bool NumericPeer(const TString& host, uint16_t port, platform::SocketAddress& peer);
  // Takes a connect made elsewhere (a readiness loop's) to that peer as this socket's
  // Connect: the connected stream, or the connect's error (errno set, false), as Connect
  // reports it.
  bool AdoptConnection(platform::TcpStream stream, const platform::Error& error,
                       const platform::SocketAddress& peer);
  // Binds to every local address and the port; on failure: error hook, closed, false.
  virtual bool Bind(uint16_t port);
  // Backlog 5; on failure: error hook, closed, false.
  virtual bool Listen();
  virtual bool Close();
  virtual void OnError(int error);
  // Switches the socket non-blocking (it stays so), waits up to seconds for data and reads
  // once: the byte count, 0 on time-out, would-block or a peer that closed, -1 on an error.
  virtual int ReceiveTimeout(char* buffer, int length, int seconds);
  // One read: the count (stamps the last activity), 0 when the peer closed, -1 on an error
  // (error hook).
  virtual int Receive(char* buffer, int length);
  // One send, blocking for the call even on a non-blocking socket; -1 on an error (hook).
  virtual int Send(const char* buffer, int length);
  // One datagram: its sender's dotted address and port (network byte order, as received).
  // A datagram longer than the buffer gives -1 (error hook with EMSGSIZE).
  virtual int ReceiveFrom(char* buffer, int length, uint16_t& port, TString& address);
  // One datagram to a dotted address (no name resolution); port in host byte order.
  virtual int SendTo(const char* buffer, int length, uint16_t port, const TString& address);
  // Waits up to seconds for readability: true when readable; false on time-out or an error
  // (error hook).
  virtual bool WaitReadable(int seconds);
  virtual bool WaitForData(int seconds) { return WaitReadable(seconds); }
  // The same for a wait given to the millisecond (the time left of a longer limit).
  bool WaitReadableFor(std::chrono::milliseconds wait);
  virtual bool SetNonBlocking();
  virtual bool SetBlocking();

  // Accepts one connection on this listening socket, switched blocking or non-blocking
  // first. Admits the peer when the allowed list is empty or holds its address and the
  // denied list does not; a refused peer is closed and the address text emptied.
  bool Accept(int& handle, TString& address, uint16_t& port, bool blocking);
  bool IsAllowedHost(const TString& address) const;
  bool IsDeniedHost(const TString& address) const;
  TPtrArray<TString>& GetAllowedHosts() { return m_allowedHosts; }
  TPtrArray<TString>& GetDeniedHosts() { return m_deniedHosts; }

  // Whether a host text is a name to resolve: it holds an ASCII letter (anything else is
  // taken as a dotted address).
  static bool IsHostName(const TString& host);

  bool IsOpen() const { return Active() != nullptr; }
  bool IsListening() const { return m_listening; }
  int GetKind() const { return m_kind; }
  int GetHandle() const { return IsOpen() ? Active()->Handle() : kNoHandle; }
  bool IsNonBlocking() const { return m_nonBlocking; }
  TString GetPeerAddress() const;
  uint16_t GetPort() const { return m_port; }
  // The local port the socket is bound to (0 without a handle).
  uint16_t GetLocalPort() const;

  // True while now is no later than the last activity plus the idle time-out (5 s).
  bool IsActive() const;
  void UpdateActivityTime();

  bool SetOption(int level, int option, const void* value, int length);
  bool SetKeepAlive(bool on);
  bool IoControl(unsigned long command, int value);

  // This socket's connect time-out.
  void SetConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
  std::chrono::milliseconds GetConnectTimeout() const { return m_connectTimeout; }

  // The clock of the activity time (tests hand in their own).
  void SetClock(const platform::Clock& clock);

 protected:
  // The IPv4 address of a host name; false when it does not resolve.
  virtual bool ResolveName(const TString& name, in_addr& address);
  // Now on the socket's clock, in whole seconds; and that clock.
  int64_t NowSeconds() const;
  const platform::Clock& GetClock() const { return *m_clock; }

 private:
  // The socket held now (stream, listener or datagram endpoint); null when closed.
  const platform::Socket* Active() const;
  platform::Socket* Active();
  // How long a call may wait: without limit in blocking mode, not at all otherwise.
  std::chrono::milliseconds CallWait() const;

  TPtrArray<TString> m_allowedHosts;
  TPtrArray<TString> m_deniedHosts;
  TString m_peerAddress;
  // The connected peer's IPv4 address (network order): its text is made only when asked
  // for, as most tests never ask.
  uint32_t m_peerIPv4 = 0;
  bool m_peerIsIPv4 = false;
  uint16_t m_port = 0;
  int m_kind = kNone;
  // The layer's sockets are non-blocking underneath; the blocking mode is kept here and
  // becomes the time-out of each call.
  platform::TcpStream m_stream;
  platform::TcpListener m_listener;
  platform::UdpEndpoint m_udp;
  bool m_listening = false;
  int64_t m_lastActivity = 0;
  int32_t m_idleTimeout = kIdleTimeoutSeconds;
  bool m_nonBlocking = false;
  std::chrono::milliseconds m_connectTimeout{TInitSettings::kDefaultConnectTimeout};
  const platform::Clock* m_clock = &platform::Clock::Real();
};

}  // namespace ov
