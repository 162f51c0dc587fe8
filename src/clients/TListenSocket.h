// TListenSocket: a listening TCP socket that accepts connections and serves the listener and
// every connection from one thread with one poll, so a silent connection holds up no other.
// A subclass makes the connection objects (CreateConnection, usually of its own class) and
// handles their bytes (OnData). Create, Listen and Close are called by one controlling thread;
// CreateConnection, OnData and the connections' error hooks run on the serving thread, which
// alone holds the connections while it runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "clients/TSocket.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Thread.h"
#include "platform/WakeEvent.h"

namespace ov {

class TListenSocket : public TSocket {
 public:
  // How long Close waits for the serving thread.
  static constexpr std::chrono::milliseconds kStopWait{10000};
  // The longest poll of a pass: how soon a silent connection's idle test comes round.
  static constexpr std::chrono::milliseconds kPassWait{250};
  static constexpr int kReceiveSize = 65535;
  // Connections taken from the backlog in one pass at most.
  static constexpr int kMaxAcceptsPerPass = 16;

  // A listener.
  TListenSocket();
  // A connection around a handle the listener accepted (port in network byte order).
  TListenSocket(int handle, const TString& peerAddress, uint16_t port);
  // REQUIRES: a subclass whose CreateConnection or OnData use its own members calls
  // StopServing in its own destructor.
  ~TListenSocket() override;

  // TSocket::Create, then the stop event; false when either fails.
  bool Create(uint32_t ignored, int kind) override;
  // TSocket::Listen (backlog 5), then the serving thread.
  bool Listen() override;
  // Stops the serving thread (waiting at most kStopWait), calls OnClose and closes the
  // socket. When the thread does not end in time the socket stays with it, the thread closes
  // the connections itself when it ends, and false is returned.
  bool Close() override;

  // The bytes of one receive of this connection; the base ignores them.
  virtual bool OnData(const char* buffer, int length);
  // The object of an accepted connection, or null to refuse it (the handle is then closed
  // here). The base refuses every connection.
  virtual TRefPtr<TListenSocket> CreateConnection(int handle, const TString& peerAddress,
                                                  uint16_t port);
  // After the serving thread ended in Close.
  virtual void OnClose() {}
  // On the serving thread: `count` connections were closed at accept for the limits since
  // the last report; called at once for the first, then at most every kRefusedReportSeconds.
  virtual void OnConnectionsRefused(int /*count*/) {}
  // Whether the serving thread closes this connection now: it is closed, or nothing arrived
  // within the idle time-out. A connection class may time its connections its own way.
  virtual bool IsExpired() const { return !IsOpen() || !IsActive(); }

  // Set before Listen: at most `perAddress` connections of one peer address and `total` in
  // all (0: no limit); a connection beyond them is closed at accept, before a byte is read,
  // so that one client cannot take the descriptors the server shares with its other ports.
  void SetConnectionLimits(int perAddress, int total) {
    m_maxPerAddress = perAddress;
    m_maxConnections = total;
  }
  // Connections closed at accept for the limits since the listener was made.
  int GetRefusedCount() const { return m_refusedCount.load(); }
  // How often at most OnConnectionsRefused reports.
  static constexpr int64_t kRefusedReportSeconds = 60;

  // The connections being served (readable from any thread).
  int GetConnectionCount() const { return m_connectionCount.load(); }
  bool IsServing() const { return m_thread != nullptr && !m_thread->IsFinished(); }

 protected:
  // Sets the stop event and waits for the serving thread without limit.
  void StopServing();
  // The serving thread's body: passes until the stop event. A subclass may wrap it.
  virtual void ServeThread();

 private:
  void AcceptOne();
  // False when a connection of the address would pass a limit of SetConnectionLimits.
  bool HasRoomFor(const TString& address) const;
  void ReportRefused();
  // Reads what a readable connection has; false when the peer closed.
  void ReadFrom(TListenSocket& connection, std::vector<char>& buffer);
  void CloseConnections();

  platform::WakeEvent m_stop;
  std::unique_ptr<platform::Thread> m_thread;
  // Only the serving thread touches the list while it runs.
  std::vector<TRefPtr<TListenSocket>> m_connections;
  std::atomic<int> m_connectionCount{0};
  // The peer ended its side: no longer polled, it leaves at the idle test.
  bool m_peerClosed = false;
  int m_maxPerAddress = 0;
  int m_maxConnections = 0;
  std::atomic<int> m_refusedCount{0};
  // Refused since the last report, and when that was (serving thread only).
  int m_refusedUnreported = 0;
  bool m_refusedReported = false;
  int64_t m_refusedReportTime = 0;
};

}  // namespace ov
