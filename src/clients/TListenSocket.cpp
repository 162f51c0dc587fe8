#include "clients/TListenSocket.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Socket.h"
#include "platform/WaitSet.h"

namespace ov {

TListenSocket::TListenSocket() = default;

TListenSocket::TListenSocket(int handle, const TString& peerAddress, uint16_t port)
    : TSocket(handle, peerAddress, port) {}

TListenSocket::~TListenSocket() {
  StopServing();
  CloseConnections();
}

bool TListenSocket::Create(uint32_t ignored, int kind) {
  if (!TSocket::Create(ignored, kind)) return false;
  if (m_stop.Open()) {
    TSocket::Close();
    return false;
  }
  return true;
}

bool TListenSocket::Listen() {
  // A thread of an earlier run that outlasted its Close still holds the socket state.
  if (m_thread != nullptr || !m_stop.IsOpen()) return false;
  if (!TSocket::Listen()) return false;
  m_stop.Reset();
  m_thread = std::make_unique<platform::Thread>("listen socket", [this] { ServeThread(); });
  if (m_thread->Start() != 0) {
    m_thread.reset();
    TSocket::Close();
    return false;
  }
  return true;
}

bool TListenSocket::Close() {
  if (m_thread != nullptr) {
    m_stop.Set();
    if (!m_thread->Join(kStopWait)) return false;
    m_thread.reset();
    OnClose();
  }
  return TSocket::Close();
}

void TListenSocket::StopServing() {
  if (m_thread == nullptr) return;
  m_stop.Set();
  m_thread->Join();
  m_thread.reset();
}

bool TListenSocket::OnData(const char* /*buffer*/, int /*length*/) { return true; }

TRefPtr<TListenSocket> TListenSocket::CreateConnection(int /*handle*/,
                                                       const TString& /*peerAddress*/,
                                                       uint16_t /*port*/) {
  return nullptr;
}

void TListenSocket::AcceptOne() {
  int handle = kNoHandle;
  TString address;
  uint16_t port = 0;
  // A refused peer is closed inside Accept and never reaches CreateConnection.
  if (!Accept(handle, address, port, false)) return;
  if (!HasRoomFor(address)) {
    platform::Socket refused(handle);  // closes it before a byte is read
    m_refusedCount.fetch_add(1);
    ++m_refusedUnreported;
    return;
  }
  TRefPtr<TListenSocket> connection = CreateConnection(handle, address, port);
  if (connection == nullptr) {
    platform::Socket refused(handle);  // closes the handle nobody took
    return;
  }
  connection->SetNonBlocking();
  m_connections.push_back(std::move(connection));
  m_connectionCount.store(static_cast<int>(m_connections.size()));
}

bool TListenSocket::HasRoomFor(const TString& address) const {
  const int total = static_cast<int>(m_connections.size());
  if (m_maxConnections > 0 && total >= m_maxConnections) return false;
  if (m_maxPerAddress <= 0 || total < m_maxPerAddress) return true;
  int same = 0;
  for (const TRefPtr<TListenSocket>& connection : m_connections) {
    if (connection->GetPeerAddress() == address && ++same >= m_maxPerAddress) return false;
  }
  return true;
}

void TListenSocket::ReportRefused() {
  if (m_refusedUnreported == 0) return;
  const int64_t now = NowSeconds();
  if (m_refusedReported && now - m_refusedReportTime < kRefusedReportSeconds) return;
  const int count = m_refusedUnreported;
  m_refusedUnreported = 0;
  m_refusedReported = true;
  m_refusedReportTime = now;
  OnConnectionsRefused(count);
}

void TListenSocket::ReadFrom(TListenSocket& connection, std::vector<char>& buffer) {
  std::memset(buffer.data(), 0, buffer.size());
  // The error hook (called inside Receive) decides whether an error closes the connection.
  const int count = connection.Receive(buffer.data(), static_cast<int>(buffer.size()));
  if (count > 0) {
    connection.OnData(buffer.data(), count);
  } else if (count == 0) {
    connection.m_peerClosed = true;
  }
}

void TListenSocket::ServeThread() {
  std::vector<char> buffer(kReceiveSize);
  platform::WaitSet waits;
  std::vector<std::size_t> entries;
  while (!m_stop.IsSet()) {
    waits.Clear();
    waits.Add(m_stop);
    const bool listening = IsListening();
    const std::size_t listenEntry =
        listening ? waits.Add(GetHandle(), platform::Socket::Ready::kReadable) : 0;
    entries.assign(m_connections.size(), 0);
    for (std::size_t i = 0; i < m_connections.size(); ++i) {
      TListenSocket& connection = *m_connections[i];
      if (connection.IsOpen() && !connection.m_peerClosed) {
        entries[i] = waits.Add(connection.GetHandle(), platform::Socket::Ready::kReadable);
      }
    }
    std::size_t ready = 0;
    if (waits.Wait(kPassWait, ready)) {
      // A failing poll must not spin: the pause still ends at once on a stop.
      m_stop.Wait(std::chrono::milliseconds(10));
    }
    if (m_stop.IsSet()) break;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] != 0 && waits.IsReady(entries[i])) ReadFrom(*m_connections[i], buffer);
    }
    // Closed by their error hook or silent for too long: closed and released.
    for (std::size_t i = 0; i < m_connections.size();) {
      TListenSocket& connection = *m_connections[i];
      if (connection.IsExpired()) {
        connection.Close();
        m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    if (listening && waits.IsReady(listenEntry)) {
      // Whatever waits in the backlog (5) now: a full backlog makes clients retry late.
      for (int i = 0; i < kMaxAcceptsPerPass; ++i) {
        AcceptOne();
        if (!WaitReadableFor(std::chrono::milliseconds(0))) break;
      }
    }
    ReportRefused();
    m_connectionCount.store(static_cast<int>(m_connections.size()));
  }
  CloseConnections();
}

void TListenSocket::CloseConnections() {
  for (const TRefPtr<TListenSocket>& connection : m_connections) connection->Close();
  m_connections.clear();
  m_connectionCount.store(0);
}

}  // namespace ov
