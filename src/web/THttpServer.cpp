#include "web/THttpServer.h"

#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>

#include "foundation/CaughtException.h"
#include "foundation/MimeTypes.h"
#include "platform/WaitSet.h"
#include "web/CQHException.h"
#include "web/HttpStatus.h"
#include "web/SocketRead.h"
#include "web/THttpConnection.h"
#include "web/THttpFileStore.h"
#include "web/THttpRequestHandler.h"
#include "web/THttpServerHost.h"

namespace ov {
namespace {

// Requests answered from what one receive brought, before the client is read again: a
// client that sends request after request without reading the answers is cut off here.
constexpr int kMaxPipelined = 16;

// After refusing a request, the rest of what the client sent is read and dropped for a
// moment, so that closing does not reset the connection before the client reads the reply.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr size_t kLingerBytes = 256 * 1024;

}  // namespace

THttpServer::THttpServer() : THttpServer(platform::Clock::Real()) {}

THttpServer::THttpServer(const platform::Clock& clock, size_t maxConnections,
                         TPageRenderer& renderer)
    : m_clock(clock), m_renderer(renderer), m_threads(maxConnections) {
  m_hostNames.AddMachineNames();
}

THttpServer::~THttpServer() { Stop(); }

void THttpServer::Start() {
  if (IsRunning()) return;
  if (m_fileStore != nullptr) m_fileStore->Load(m_webRoot);

  if (m_stop.Open()) throw CQHException("Failed to create event handle");
  if (m_placeFreed.Open()) {
    m_stop.Close();
    throw CQHException("Failed to create event handle");
  }
  // A restarted server must not wait for the last run's connections in TIME_WAIT (the
  // listener reuses the address); a port that another socket listens on still fails.
  if (const platform::Error error =
          m_listener.Open(platform::SocketAddress::AnyIPv4(m_listenPort), SOMAXCONN, true)) {
    m_stop.Close();
    m_placeFreed.Close();
    throw CQHException("Failed to create listen socket (" + error.Text() + ")");
  }
  m_port = m_listener.LocalPort();
  m_threads.Reopen();
  m_listenThread = std::make_unique<platform::Thread>("http-listen", [this] { ListenLoop(); });
  if (m_listenThread->Start() != 0) {
    m_listenThread.reset();
    m_listener.Close();
    m_stop.Close();
    m_placeFreed.Close();
    throw CQHException("Failed to create thread for listen");
  }
}

void THttpServer::Stop() {
  if (!IsRunning()) return;
  m_stop.Set();
  m_threads.StopAccepting();
  if (m_listenThread) m_listenThread->Join();
  m_listenThread.reset();
  m_listener.Close();
  {
    // The waiting connections close unanswered, as the listen queue's would.
    std::lock_guard<std::mutex> lock(m_addressMutex);
    m_waiting.clear();
    m_waitingCount.clear();
  }
  m_threads.WaitAll();
  m_stop.Close();
  m_placeFreed.Close();
}

bool THttpServer::WaitForWake(std::chrono::milliseconds timeout) const {
  return m_stop.Wait(timeout);
}

void THttpServer::ListenLoop() {
  platform::WaitSet waits;
  waits.Add(m_listener, platform::Socket::Ready::kReadable);
  const std::size_t stopEntry = waits.Add(m_stop);
  const std::size_t freedEntry = waits.Add(m_placeFreed);
  while (true) {
    std::size_t ready = 0;
    if (waits.Wait(std::chrono::milliseconds::max(), ready)) {
      if (WaitForWake(std::chrono::milliseconds(100))) return;
      continue;
    }
    if (waits.IsReady(stopEntry)) return;
    if (waits.IsReady(freedEntry)) {
      m_placeFreed.Reset();
      StartWaiting();
    }
    platform::TcpStream stream;
    platform::SocketAddress peer;
    const platform::Error error =
        m_listener.Accept(stream, peer, std::chrono::milliseconds(0), &m_stop);
    if (error.Code() == ECANCELED) return;
    if (error.Code() == ETIMEDOUT) continue;
    if (error) {
      // Out of descriptors or memory: give the running connections a moment to end.
      if (WaitForWake(std::chrono::milliseconds(100))) return;
      continue;
    }
    std::string address = peer.Family() == AF_INET ? peer.Host() : std::string();
    // Before a byte is read: a filtered client is closed at once (the stream closes as it
    // leaves this scope); one that holds its share of the connections already waits for a
    // place, unread, as long as the waiting room has one; else it is closed too.
    if (!IsClientAllowed(address)) continue;
    if (!AddAddressConnection(address)) {
      (void)ParkConnection(stream, address);
      continue;
    }
    (void)StartConnection(stream, address);
  }
}

bool THttpServer::StartConnection(platform::TcpStream& stream, const std::string& address) {
  stream.SetNoDelay(true);
  const bool added = m_threads.Add(stream, [this, address](THttpThreadList::TSlot& slot) {
    // Released however the connection ends.
    struct TRelease {
      THttpServer& server;
      const std::string& address;
      ~TRelease() { server.RemoveAddressConnection(address); }
    } release{*this, address};
    ServeConnection(slot, address);
  });
  if (!added) {
    RemoveAddressConnection(address);
    // Every connection is busy with a request: say so rather than leave the client hanging.
    THttpRequest response;
    BuildFileHeaders(&response, http::kUnavailable, "", 0, true, false);
    const std::string text = FormatResponseHeaders(response);
    std::size_t sent = 0;
    stream.Send(text.data(), text.size(), sent, std::chrono::milliseconds(0));
  }
  return added;
}

bool THttpServer::ParkConnection(platform::TcpStream& stream, const std::string& address) {
  std::lock_guard<std::mutex> lock(m_addressMutex);
  size_t& count = m_waitingCount[address];
  if (count >= kMaxWaitingPerAddress || m_waiting.size() >= kMaxWaiting) {
    if (count == 0) m_waitingCount.erase(address);
    return false;
  }
  ++count;
  m_waiting.push_back({std::move(stream), address});
  // A place may have come free since the share was counted.
  m_placeFreed.Set();
  return true;
}

void THttpServer::StartWaiting() {
  // Oldest first; one that cannot start yet keeps its turn.
  std::deque<TWaiting> later;
  while (true) {
    TWaiting next;
    {
      std::lock_guard<std::mutex> lock(m_addressMutex);
      if (m_waiting.empty()) {
        m_waiting = std::move(later);
        return;
      }
      next = std::move(m_waiting.front());
      m_waiting.pop_front();
      const size_t connections = m_addressConnections[next.address];
      if (connections >= m_maxPerAddress) {
        if (connections == 0) m_addressConnections.erase(next.address);
        later.push_back(std::move(next));
        continue;
      }
      ++m_addressConnections[next.address];
      if (--m_waitingCount[next.address] == 0) m_waitingCount.erase(next.address);
    }
    (void)StartConnection(next.stream, next.address);
  }
}

size_t THttpServer::GetWaitingCount() const {
  std::lock_guard<std::mutex> lock(m_addressMutex);
  return m_waiting.size();
}

bool THttpServer::HasWaiting(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_addressMutex);
  return m_waitingCount.count(address) != 0;
}

bool THttpServer::AwaitClient(THttpConnection& connection) {
  platform::WaitSet waits;
  waits.Add(connection.GetStream(), platform::Socket::Ready::kReadable);
  waits.Add(m_stop);
  const auto idleSince = m_clock.SteadyNow();
  while (true) {
    std::size_t ready = 0;
    // In slices: a connection of the same address may start to wait at any moment.
    if (waits.Wait(kYieldAfter, ready) || ready > 0) return true;
    const auto now = m_clock.SteadyNow();
    // Past the idle limit the receive that follows ends the connection itself.
    if (now >= connection.GetLastActivity() + THttpConnection::kIoLimit) return true;
    if (now - idleSince >= kYieldAfter && HasWaiting(connection.GetClientAddress())) {
      return false;
    }
  }
}

void THttpServer::ServeConnection(THttpThreadList::TSlot& slot, std::string clientAddress) {
  THttpConnection connection(*this, slot.Stream(), std::move(clientAddress), m_clock, m_stop);
  std::string pending;
  THttpRequest request;
  int sinceReceive = 0;
  while (true) {
    switch (SocketRead::TakeRequest(&pending, &request,
                                    [this](const THttpRequest& r) { return GetBodyLimit(r); })) {
      case SocketRead::TResult::kRequest:
        slot.SetWaiting(false);
        Dispatch(connection, request);
        if (connection.IsBroken() || request.WantsClose()) return;
        if (++sinceReceive >= kMaxPipelined && !pending.empty()) return;
        continue;
      case SocketRead::TResult::kBadRequest:
        return RefuseAndClose(connection, http::kBadRequest);
      case SocketRead::TResult::kTooLarge:
        return RefuseAndClose(connection, http::kTooLarge);
      case SocketRead::TResult::kUnsupported:
        return RefuseAndClose(connection, http::kNotImplemented);
      case SocketRead::TResult::kNeedMore:
        break;
    }
    slot.SetWaiting(true);
    if (!AwaitClient(connection)) return;
    if (!connection.Receive(&pending)) return;
    sinceReceive = 0;
    // Stamped on arrival, before any reply can reach the client, so the order of the stamps
    // is the order in which clients were last heard from.
    slot.Touch();
  }
}

void THttpServer::Dispatch(THttpConnection& connection, THttpRequest& request) {
  connection.BeginRequest(request);
  try {
    if (request.m_method == "GET") {
      HandleGet(connection, request);
    } else if (request.m_method == "POST") {
      HandlePost(connection, request);
    } else {
      // HEAD and every other method: refused, and the connection serves the next request.
      SendStatus(connection, http::kNotImplemented);
    }
    if (!connection.HasResponded()) SendStatus(connection, http::kNotFound);
    connection.EndRequest();
  } catch (...) {
    connection.EndRequest();
    LogCaughtException("a web request", [this](const TString& line) { Log(line); });
    // A failing page must not leave the client waiting; a half-sent reply ends the connection.
    if (!connection.HasResponded()) {
      SendStatus(connection, http::kServerError);
    } else {
      connection.GetStream().Shutdown(platform::TcpStream::Direction::kBoth);
    }
  }
}

bool THttpServer::AddAddressConnection(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_addressMutex);
  size_t& count = m_addressConnections[address];
  if (count >= m_maxPerAddress) return false;
  ++count;
  return true;
}

void THttpServer::RemoveAddressConnection(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_addressMutex);
  auto it = m_addressConnections.find(address);
  if (it == m_addressConnections.end()) return;
  if (--it->second == 0) m_addressConnections.erase(it);
  if (m_waitingCount.count(address) != 0) m_placeFreed.Set();
}

void THttpServer::RefuseAndClose(THttpConnection& connection, std::string_view statusLine) {
  connection.StartResponse();
  THttpRequest response;
  BuildFileHeaders(&response, statusLine, "", 0, true, false);
  response.AddHeader("Connection", "close");
  SendHeaders(connection, response);
  platform::TcpStream& stream = connection.GetStream();
  stream.Shutdown(platform::TcpStream::Direction::kSend);
  platform::WaitSet waits;
  waits.Add(stream, platform::Socket::Ready::kReadable);
  const std::size_t stopEntry = waits.Add(m_stop);
  const auto until = std::chrono::steady_clock::now() + kLingerTime;
  char area[8192];
  size_t drained = 0;
  while (drained < kLingerBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    std::size_t ready = 0;
    if (waits.Wait(left, ready) || ready == 0 || waits.IsReady(stopEntry)) break;
    std::size_t n = 0;
    if (stream.Receive(area, sizeof(area), n, std::chrono::milliseconds(0)) || n == 0) break;
    drained += n;
  }
}

void THttpServer::HandleGet(THttpConnection& connection, THttpRequest& request) {
  if (THttpRequestHandler* handler = m_handler.load()) handler->HandleGet(connection, request);
}

void THttpServer::HandlePost(THttpConnection& connection, THttpRequest& request) {
  if (THttpRequestHandler* handler = m_handler.load()) handler->HandlePost(connection, request);
}

size_t THttpServer::GetBodyLimit(const THttpRequest& request) {
  THttpRequestHandler* handler = m_handler.load();
  const size_t limit = handler != nullptr ? handler->GetBodyLimit(request) : 0;
  return limit != 0 ? limit : kMaxFormBody;
}

void THttpServer::Log(const TString& text, int32_t operatorGroupId) {
  if (m_host != nullptr) m_host->LogSystemMessage(text, operatorGroupId);
}

std::string THttpServer::FormatHttpDate(std::chrono::system_clock::time_point time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  if (::gmtime_r(&t, &tm) == nullptr) return std::string();
  char text[64];
  std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7],
                tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return text;
}

std::string THttpServer::GetMimeType(std::string_view extension) {
  return ov::GetMimeType(std::string(extension).c_str()).Str();
}

std::string THttpServer::GzipCompress(std::string_view body) {
  std::string out;
  out.reserve(body.size() / 2 + 64);
  CryptoPP::Gzip gzip(new CryptoPP::StringSink(out), 8, 14, true);
  gzip.Put(reinterpret_cast<const CryptoPP::byte*>(body.data()), body.size());
  gzip.MessageEnd();
  return out;
}

void THttpServer::BuildFileHeaders(THttpRequest* response, std::string_view statusLine,
                                   std::string_view extension, size_t contentLength,
                                   bool omitLastModified, bool noCache) const {
  THttpRequest& h = *response;
  h.AddHeader(statusLine, "");
  h.AddHeader("Date", FormatHttpDate(m_clock.SystemNow()));
  h.AddHeader("Server", kServerName);
  h.AddHeader("MIME-Version", "1.0");
  if (!extension.empty()) h.AddHeader("Content-Type", GetMimeType(extension));
  if (!omitLastModified && m_fileStore != nullptr) {
    h.AddHeader("Last-Modified", FormatHttpDate(m_fileStore->GetWwwDatTime()));
  }
  if (noCache) h.AddHeader("Cache-Control", "no-cache");
  h.AddHeader("Content-Length", std::to_string(contentLength));
}

std::string THttpServer::FormatResponseHeaders(const THttpRequest& response) {
  std::string text = response.FormatHeaders();
  // Before the blank line that ends the block.
  text.insert(text.size() - 2, kSecurityHeaders);
  return text;
}

int THttpServer::SendHeaders(THttpConnection& connection, const THttpRequest& response,
                             bool bodyFollows) {
  connection.MarkResponded();
  connection.Send(FormatResponseHeaders(response), bodyFollows);
  return 0;
}

void THttpServer::SendStatus(THttpConnection& connection, std::string_view statusLine,
                             bool omitLastModified) {
  if (SendFramedStatus(connection, statusLine)) return;
  THttpRequest response;
  BuildFileHeaders(&response, statusLine, "", 0, omitLastModified, false);
  SendHeaders(connection, response);
}

bool THttpServer::IsHostNameAllowed(const THttpRequest& request) const {
  // A request without one came from no browser: a rebound name always arrives as Host.
  const TNameValue* host = request.FindHeader("Host");
  return host == nullptr || m_hostNames.IsAllowed(host->GetValue().View());
}

void THttpServer::SendStatusPage(THttpConnection& connection, std::string_view statusLine,
                                 std::string_view body) {
  THttpRequest response;
  BuildFileHeaders(&response, statusLine, ".htm", body.size(), true, true);
  SendHeaders(connection, response, !body.empty());
  if (!body.empty()) connection.Send(body);
}

void THttpServer::AddPageHeaders(THttpRequest& response, std::string_view statusLine) const {
  response.AddHeader(statusLine, "");
  response.AddHeader("Date", FormatHttpDate(m_clock.SystemNow()));
  response.AddHeader("Cache-Control", "no-cache");
  response.AddHeader("Server", kServerName);
  response.AddHeader("MIME-Version", "1.0");
  response.AddHeader("Content-Type", "text/html");
  response.AddHeader("Connection", "keep-alive");
}

void THttpServer::AddCookieHeader(THttpRequest& response, const TNameValueList* cookies) {
  if (cookies == nullptr) return;
  // "name=value" items joined by "; "; an item without a value is an attribute such as
  // "HttpOnly".
  std::string value;
  for (int i = 0; i < cookies->GetPairCount(); ++i) {
    const TNameValue& c = cookies->GetPair(i);
    if (i > 0) value += "; ";
    value += c.GetName().Str();
    if (!c.GetValue().IsEmpty()) value += "=" + c.GetValue().Str();
  }
  response.AddHeader("Set-Cookie", value);
}

void THttpServer::SendPage(THttpConnection& connection, std::string_view body,
                           const TNameValueList* cookies, const std::string* redirect,
                           uint32_t threshold, std::string_view statusLine) {
  THttpRequest response;
  THttpRequest& h = response;
  std::string compressed;
  std::string_view payload = body;
  if (redirect != nullptr) {
    h.AddHeader(http::kMoved, "");
    h.AddHeader("Location", *redirect);
  } else {
    AddPageHeaders(h, statusLine);
    // Only a client that said it can decode gzip gets it.
    if (threshold != 0 && body.size() > threshold && connection.AcceptsGzip()) {
      compressed = GzipCompress(body);
      payload = compressed;
      h.AddHeader("Content-Length", std::to_string(payload.size()));
      h.AddHeader("Content-Encoding", "gzip");
    } else {
      h.AddHeader("Content-Length", std::to_string(payload.size()));
    }
  }
  AddCookieHeader(h, cookies);
  // A redirect carries its length too, so a keep-alive client knows where the reply ends.
  if (redirect != nullptr) h.AddHeader("Content-Length", std::to_string(payload.size()));
  SendHeaders(connection, response, !payload.empty());
  if (!payload.empty()) connection.Send(payload);
}

}  // namespace ov
