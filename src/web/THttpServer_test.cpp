#include "web/THttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>
#include <gtest/gtest.h>

#include "testing/WebTestClient.h"
#include "web/CQHException.h"
#include "web/THttpConnection.h"
#include "web/THttpFileStore.h"
#include "web/THttpRequestHandler.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

class TFakeClock final : public platform::Clock {
 public:
  SteadyTime SteadyNow() const override { return SteadyTime(std::chrono::nanoseconds(m_now.load())); }
  // Sun, 06 Nov 1994 08:49:37 GMT plus the time advanced.
  SystemTime SystemNow() const override {
    return std::chrono::system_clock::from_time_t(784111777) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(
               std::chrono::nanoseconds(m_now.load() - kStart));
  }
  void Advance(std::chrono::milliseconds d) {
    m_now += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  }

 private:
  static constexpr int64_t kStart = 1'000'000'000;
  std::atomic<int64_t> m_now{kStart};
};

class TFixedStore final : public THttpFileStore {
 public:
  void Load(const std::string& webRoot) override { m_root = webRoot; }
  std::chrono::system_clock::time_point GetWwwDatTime() const override {
    return std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
  }
  std::string m_root;
};

// Answers "echo..." URLs with the URL, "page/<size>" with a page of that size, "redirect"
// with a redirect carrying cookies, "query..." with the decoded query, "throw" by throwing,
// and leaves everything else unanswered. POST echoes the decoded form.
class TTestHandler final : public THttpRequestHandler {
 public:
  void HandleGet(THttpConnection& c, THttpRequest& r) override {
    THttpServer& s = c.GetServer();
    if (r.m_url.rfind("echo", 0) == 0) {
      s.SendPage(c, r.m_url, nullptr, nullptr, 0);
    } else if (r.m_url.rfind("page/", 0) == 0) {
      const std::string body(std::stoul(r.m_url.substr(5)), 'p');
      s.SendPage(c, body, nullptr, nullptr, m_threshold);
    } else if (r.m_url == "redirect") {
      TNameValueList cookies;
      cookies.AddPair("sessionid", "abc");
      cookies.AddPair("path", "/");
      const std::string location = "index.xsi\r\nX-Injected: 1";
      s.SendPage(c, "", &cookies, &location, 0);
    } else if (r.m_url.rfind("query", 0) == 0) {
      TNameValueList pairs;
      THttpRequest::ParseQueryString(r.m_url, &pairs);
      s.SendPage(c, Join(pairs), nullptr, nullptr, 0);
    } else if (r.m_url == "throw") {
      throw std::runtime_error("page failed");
    }
  }
  void HandlePost(THttpConnection& c, THttpRequest& r) override {
    TNameValueList pairs;
    THttpRequest::ParseFormBody(r.m_body, &pairs);
    c.GetServer().SendPage(c, r.m_url + ":" + Join(pairs), nullptr, nullptr, 0);
  }
  static std::string Join(const TNameValueList& pairs) {
    std::string out;
    for (int i = 0; i < pairs.GetPairCount(); ++i) {
      out += pairs.GetPair(i).GetName().Str() + "=" + pairs.GetPair(i).GetValue().Str() + "|";
    }
    return out;
  }
  uint32_t m_threshold = 1024;
};

class THttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer(); }
  void StartServer() {
    m_server = std::make_unique<THttpServer>(m_clock);
    m_server->SetListenPort(0);
    m_server->SetWebRoot("/srv/www/");
    m_server->SetFileStore(&m_store);
    m_server->SetRequestHandler(&m_handler);
    m_server->Start();
    ASSERT_NE(m_server->GetPort(), 0);
  }
  void TearDown() override { m_server->Stop(); }
  uint16_t Port() const { return m_server->GetPort(); }
  // Loopback addresses that hold `i` connections within the per-address share.
  static std::string SpreadAddress(size_t i) {
    return "127.0.1." + std::to_string(1 + i / THttpServer::kMaxConnectionsPerAddress);
  }
  // Waits until the server counts `n` connection threads.
  bool WaitForConnections(size_t n) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (m_server->GetConnectionCount() != n) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  TFakeClock m_clock;
  TFixedStore m_store;
  TTestHandler m_handler;
  std::unique_ptr<THttpServer> m_server;
};


TEST_F(THttpServerTest, StartLoadsStoreFromWebRoot) { EXPECT_EQ(m_store.m_root, "/srv/www/"); }

TEST_F(THttpServerTest, UnansweredRequestGets404WithFileHeaders) {
  TClient client(Port());
  const TResponse r = client.Get("missing.gif");
  EXPECT_EQ(r.status, "HTTP/1.1 404 Not Found");
  // The file headers, then the four every response carries.
  ASSERT_EQ(r.headers.size(), 9u);
  EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>("Date", "Sun, 06 Nov 1994 08:49:37 GMT")));
  EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>("Server", "TavrixHTTPD/1.1")));
  EXPECT_EQ(r.headers[2], (std::pair<std::string, std::string>("MIME-Version", "1.0")));
  EXPECT_EQ(r.headers[3], (std::pair<std::string, std::string>("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT")));
  EXPECT_EQ(r.headers[4], (std::pair<std::string, std::string>("Content-Length", "0")));
}

TEST_F(THttpServerTest, PageHeaders) {
  TClient client(Port());
  const TResponse r = client.Get("echo.xsi");
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  const char* const kNames[] = {"Date", "Cache-Control", "Server", "MIME-Version",
                                "Content-Type", "Connection", "Content-Length",
                                "X-Frame-Options", "Content-Security-Policy",
                                "X-Content-Type-Options", "Referrer-Policy"};
  ASSERT_EQ(r.headers.size(), std::size(kNames));
  for (size_t i = 0; i < std::size(kNames); ++i) EXPECT_EQ(r.headers[i].first, kNames[i]);
  EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(r.Header("Connection"), "keep-alive");
  EXPECT_EQ(r.body, "echo.xsi");
}

// Two requests sent at once are answered in order; a lower-case content-length still frames
// the first one's body, so the body never turns into the next request.
TEST_F(THttpServerTest, PipelinedRequestsAnsweredInOrder) {
  static const struct {
    const char* data;
    const char* first;
    const char* second;
  } kCases[] = {
      {"GET /echo1 HTTP/1.1\r\n\r\nGET /echo2 HTTP/1.1\r\n\r\n", "echo1", "echo2"},
      {"POST /f HTTP/1.1\r\ncontent-length: 3\r\n\r\na=1GET /echo-next HTTP/1.1\r\n\r\n", "f:a=1|",
       "echo-next"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.data);
    TClient client(Port());
    client.Send(c.data);
    TResponse a, b;
    ASSERT_TRUE(client.Read(&a));
    ASSERT_TRUE(client.Read(&b));
    EXPECT_EQ(a.body, c.first);
    EXPECT_EQ(b.body, c.second);
  }
}

// A request that arrives in two pieces is answered only once it is complete.
TEST_F(THttpServerTest, RequestSplitAcrossReads) {
  static const struct {
    const char* name;
    const char* first;
    const char* rest;
    const char* body;
  } kCases[] = {
      {"header block", "GET /echo-split HTTP/1.1\r\nHost: loc", "alhost\r\n\r\n", "echo-split"},
      {"POST body", "POST /login.xsi HTTP/1.1\r\nContent-Length: 31\r\n\r\ntxtUsername=jsmith",
       "&txtPassword=", "login.xsi:txtUsername=jsmith|txtPassword=|"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TClient client(Port());
    client.Send(c.first);
    EXPECT_TRUE(client.Silent(200ms));
    client.Send(c.rest);
    TResponse r;
    ASSERT_TRUE(client.Read(&r));
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(THttpServerTest, QueryAndFormDecoding) {
  TClient client(Port());
  EXPECT_EQ(client.Get("query.xsi?a=1&b&c=x%41+y").body, "a=1|c=xA y|");
  client.Send("POST /f HTTP/1.1\r\nContent-Length: 14\r\n\r\na=1&b&c=x%41+y");
  TResponse r;
  ASSERT_TRUE(client.Read(&r));
  EXPECT_EQ(r.body, "f:a=1|b&c=xA y|");  // '&' before the next '=' stays in the name
}

TEST_F(THttpServerTest, HeadAndOtherMethodsGet501AndTheConnectionGoesOn) {
  TClient client(Port());
  for (const char* method : {"HEAD", "PUT", "OPTIONS"}) {
    SCOPED_TRACE(method);
    client.Send(std::string(method) + " /echo HTTP/1.1\r\n\r\n");
    TResponse r;
    ASSERT_TRUE(client.Read(&r));
    EXPECT_EQ(r.status, "HTTP/1.1 501 Not Implemented");
    EXPECT_EQ(r.Header("Content-Length"), "0");
    EXPECT_EQ(client.Get("echo-after").body, "echo-after");
  }
}

TEST_F(THttpServerTest, ClientThatAsksToCloseIsClosedAfterTheReply) {
  TClient client(Port());
  EXPECT_EQ(client.Get("echo", "Connection: close\r\n").body, "echo");
  EXPECT_TRUE(client.Closed(3s));
}

TEST_F(THttpServerTest, FailingPageGets500) {
  TClient client(Port());
  EXPECT_EQ(client.Get("throw").status, "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(client.Get("echo").body, "echo");
}

TEST_F(THttpServerTest, RedirectWithCookies) {
  TClient client(Port());
  const TResponse r = client.Get("redirect");
  EXPECT_EQ(r.status, "HTTP/1.1 302 Moved");
  ASSERT_EQ(r.headers.size(), 7u);  // and the four security headers
  // A line break in a header value never reaches the client as a line break.
  EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>("Location", "index.xsiX-Injected: 1")));
  EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>("Set-Cookie", "sessionid=abc; path=/")));
  EXPECT_EQ(r.headers[2], (std::pair<std::string, std::string>("Content-Length", "0")));
}

std::string Gunzip(const std::string& data) {
  std::string out;
  CryptoPP::StringSource(data, true, new CryptoPP::Gunzip(new CryptoPP::StringSink(out)));
  return out;
}

TEST_F(THttpServerTest, GzipOnlyWhenAcceptedAndAboveThreshold) {
  static const struct {
    uint32_t threshold;
    size_t size;
    const char* acceptEncoding;
    bool gzip;
  } kCases[] = {
      {1024, 1024, "gzip, deflate", false},
      {1024, 1025, "gzip, deflate", true},
      {1024, 1025, "", false},
      {1024, 1025, "deflate, br", false},
      {0, 20000, "gzip", false},
      {2048, 20000, "GZIP", true},
  };
  TClient client(Port());
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.threshold) + "/" + std::to_string(c.size) + "/" + c.acceptEncoding);
    m_handler.m_threshold = c.threshold;
    const std::string extra =
        *c.acceptEncoding ? std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n" : "";
    const TResponse r = client.Get("page/" + std::to_string(c.size), extra);
    EXPECT_EQ(r.Header("Content-Encoding"), c.gzip ? "gzip" : "<none>");
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(c.gzip ? Gunzip(r.body) : r.body, std::string(c.size, 'p'));
    if (c.gzip) {
      EXPECT_LT(r.body.size(), c.size);
    }
  }
}

TEST_F(THttpServerTest, IdleConnectionClosedAfterTheLimit) {
  TClient client(Port());
  EXPECT_EQ(client.Get("echo").body, "echo");
  m_clock.Advance(9900ms);
  EXPECT_FALSE(client.Closed(400ms));
  EXPECT_EQ(client.Get("echo-again").body, "echo-again");  // activity restarts the limit
  m_clock.Advance(9900ms);
  EXPECT_FALSE(client.Closed(400ms));
  m_clock.Advance(200ms);
  EXPECT_TRUE(client.Closed(3s));
  EXPECT_TRUE(WaitForConnections(0));
}

TEST_F(THttpServerTest, ConnectionAtTheCapEvictsTheOldestIdleOne) {
  std::vector<std::unique_ptr<TClient>> clients;
  for (size_t i = 0; i < THttpServer::kMaxConnections; ++i) {
    clients.push_back(std::make_unique<TClient>(Port(), SpreadAddress(i)));
    ASSERT_EQ(clients.back()->Get("echo" + std::to_string(i)).body, "echo" + std::to_string(i));
  }
  ASSERT_TRUE(WaitForConnections(THttpServer::kMaxConnections));
  // The first connection has waited longest; renew it so that the second becomes the oldest.
  ASSERT_EQ(clients[0]->Get("echo-renew").body, "echo-renew");
  TClient late(Port());
  EXPECT_EQ(late.Get("echo-late").body, "echo-late");
  EXPECT_TRUE(clients[1]->Closed(3s));
  EXPECT_EQ(clients[0]->Get("echo-still").body, "echo-still");
  EXPECT_EQ(clients[2]->Get("echo-still").body, "echo-still");
  EXPECT_EQ(m_server->GetConnectionCount(), THttpServer::kMaxConnections);
}

TEST_F(THttpServerTest, OneAddressHoldsAtMostSixteenConnectionsTheNextOnesWait) {
  std::vector<std::unique_ptr<TClient>> clients;
  for (size_t i = 0; i < THttpServer::kMaxConnectionsPerAddress; ++i) {
    clients.push_back(std::make_unique<TClient>(Port(), "127.0.0.2"));
    ASSERT_EQ(clients.back()->Get("echo").body, "echo");
  }
  // The next one is neither closed nor read: it waits for a place.
  TClient extra(Port(), "127.0.0.2");
  extra.Send("GET /echo-extra HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_TRUE(extra.Silent(300ms));
  EXPECT_EQ(m_server->GetWaitingCount(), 1u);
  EXPECT_EQ(m_server->GetConnectionCount(), THttpServer::kMaxConnectionsPerAddress);
  // Another address is served as before.
  TClient other(Port(), "127.0.0.3");
  EXPECT_EQ(other.Get("echo-other").body, "echo-other");
  // A connection that ends gives its place to the one that waits.
  clients.pop_back();
  TResponse answer;
  ASSERT_TRUE(extra.Read(&answer));
  EXPECT_EQ(answer.body, "echo-extra");
  EXPECT_EQ(m_server->GetWaitingCount(), 0u);
  EXPECT_EQ(extra.Get("echo-again").body, "echo-again");
}

// Behind a proxy: connections of one address over its share wait in turn. One that stays
// idle (by the server's clock) while another waits gives its place up; the waiting room of an
// address is bounded, and connections beyond it are closed at accept.
TEST_F(THttpServerTest, AnIdleConnectionGivesItsPlaceToOneThatWaits) {
  m_server->Stop();
  m_server->SetMaxConnectionsPerAddress(1);
  m_server->Start();
  TClient served(Port(), "127.0.0.2");
  ASSERT_EQ(served.Get("echo-1").body, "echo-1");
  TClient waiting(Port(), "127.0.0.2");
  waiting.Send("GET /echo-2 HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_TRUE(waiting.Silent(300ms));
  // Kept busy, the connection keeps its place.
  EXPECT_EQ(served.Get("echo-busy").body, "echo-busy");
  EXPECT_TRUE(waiting.Silent(200ms));
  m_clock.Advance(THttpServer::kYieldAfter);
  TResponse answer;
  ASSERT_TRUE(waiting.Read(&answer));
  EXPECT_EQ(answer.body, "echo-2");
  EXPECT_TRUE(served.Closed(3s));

  // One served, kMaxWaitingPerAddress waiting, and the next closed.
  std::vector<std::unique_ptr<TClient>> crowd;
  for (size_t i = 0; i < THttpServer::kMaxWaitingPerAddress + 2; ++i) {
    crowd.push_back(std::make_unique<TClient>(Port(), "127.0.0.4"));
  }
  EXPECT_TRUE(crowd.back()->Closed(3s));
  EXPECT_EQ(m_server->GetWaitingCount(), THttpServer::kMaxWaitingPerAddress);
  EXPECT_EQ(crowd.front()->Get("echo-first").body, "echo-first");
}

TEST_F(THttpServerTest, AWholeResponseMustBeSentWithinThirtySeconds) {
  m_handler.m_threshold = 0;
  TClient client(Port());
  client.Send("GET /page/67108864 HTTP/1.1\r\n\r\n");
  // The client reads a little every two seconds: always some progress, yet the whole answer
  // would take over two minutes.
  int steps = 0;
  bool open = true;
  while (open && steps < 60) {
    for (int i = 0; i < 16 && open; ++i) open = client.Fill(15s);
    if (!open) break;
    m_clock.Advance(2s);
    ++steps;
  }
  EXPECT_FALSE(open);
  // Not at once, and well before the whole answer (64 steps): 15, plus a few for what the
  // socket buffers hold.
  EXPECT_GE(steps, 5);
  EXPECT_LE(steps, 45);
}

TEST_F(THttpServerTest, AtMostSixteenPipelinedRequestsAreAnswered) {
  static const struct {
    int sent;
    int answered;
    bool staysOpen;
  } kCases[] = {{16, 16, true}, {17, 16, false}, {40, 16, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sent);
    TClient client(Port());
    std::string requests;
    for (int i = 0; i < c.sent; ++i) requests += "GET /echo" + std::to_string(i) + " HTTP/1.1\r\n\r\n";
    client.Send(requests);
    for (int i = 0; i < c.answered; ++i) {
      TResponse r;
      ASSERT_TRUE(client.Read(&r));
      EXPECT_EQ(r.body, "echo" + std::to_string(i));
    }
    if (c.staysOpen) {
      EXPECT_EQ(client.Get("echo-next").body, "echo-next");
    } else {
      EXPECT_EQ(client.ReadToClose(), "");
    }
  }
}

TEST_F(THttpServerTest, StopWithIdleConnectionsReturnsQuickly) {
  std::vector<std::unique_ptr<TClient>> clients;
  for (size_t i = 0; i < 50; ++i) {
    clients.push_back(std::make_unique<TClient>(Port(), SpreadAddress(i)));
    ASSERT_EQ(clients.back()->Get("echo").body, "echo");
  }
  ASSERT_TRUE(WaitForConnections(50));
  const auto start = std::chrono::steady_clock::now();
  m_server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(m_server->GetConnectionCount(), 0u);
  for (auto& c : clients) EXPECT_TRUE(c->Closed(1s));
  // The server starts again after a stop.
  StartServer();
  TClient client(Port());
  EXPECT_EQ(client.Get("echo").body, "echo");
}

TEST_F(THttpServerTest, StopWhileAClientIsNotReading) {
  m_handler.m_threshold = 0;
  TClient client(Port());
  // A large page the client never reads fills the socket buffers and blocks the send.
  client.Send("GET /page/16777216 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(client.Fill());
  const auto start = std::chrono::steady_clock::now();
  m_server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(THttpServerTest, PortInUseGivesTheBindMessageWithThePortAndTheReason) {
  THttpServer other(m_clock);
  other.SetListenPort(Port());
  try {
    other.Start();
    FAIL() << "started on a port in use";
  } catch (const CQHException& e) {
    // The message names the failing call, the address and port, and the system's reason.
    EXPECT_EQ(std::string(e.what()), "Failed to create listen socket (bind 0.0.0.0:" +
                                         std::to_string(Port()) +
                                         ": " + std::strerror(EADDRINUSE) + ")");
  }
  EXPECT_FALSE(other.IsRunning());
}

TEST(THttpServerMimeTest, MimeTypes) {
  static const struct {
    const char* extension;
    const char* type;
  } kCases[] = {
      {".htm", "text/html"},  {".HTML", "text/html"}, {".xsi", "text/html"},
      {".jpg", "image/jpeg"}, {".JPEG", "image/jpeg"}, {".png", "image/png"},
      {".GIF", "image/gif"},  {".xml", "text/xml"},    {".mpe", "video/mpeg"},
      {".mov", "video/quicktime"}, {".js", "application/x-javascript"},
      {".css", "text/css"},   {".pdf", "text/html"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(THttpServer::GetMimeType(c.extension), c.type);
  }
}

TEST(THttpServerDateTest, FormatsHttpDate) {
  static const struct {
    std::time_t time;
    const char* text;
  } kCases[] = {
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(THttpServer::FormatHttpDate(std::chrono::system_clock::from_time_t(c.time)), c.text);
  }
}

TEST_F(THttpServerTest, FileHeadersForAStaticFile) {
  THttpRequest response;
  m_server->BuildFileHeaders(&response, "HTTP/1.1 200 OK", ".GIF", 42, false, true);
  EXPECT_EQ(response.FormatHeaders().substr(response.FormatHeaders().find("Server")),
            "Server: TavrixHTTPD/1.1\r\nMIME-Version: 1.0\r\nContent-Type: image/gif\r\n"
            "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nCache-Control: no-cache\r\n"
            "Content-Length: 42\r\n\r\n");
  THttpRequest bare;
  m_server->BuildFileHeaders(&bare, "HTTP/1.1 200 OK", "", 7, true, false);
  EXPECT_EQ(bare.FindHeader("Content-Type"), nullptr);
  EXPECT_EQ(bare.FindHeader("Last-Modified"), nullptr);
}

// Malformed and hostile requests are answered or closed; the server goes on serving.
TEST_F(THttpServerTest, MalformedRequestCorpus) {
  std::string headers = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 10000; ++i) headers += "X-H" + std::to_string(i) + ": v\r\n";
  headers += "\r\n";
  static const struct {
    const char* name;
    std::string data;
    const char* status;
  } kCases[] = {
      {"overlong line", "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
      {"NUL byte", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), "HTTP/1.1 400 Bad Request"},
      {"huge Content-Length", "POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"body over the limit", "POST /x HTTP/1.1\r\nContent-Length: 2000000\r\n\r\nabc", "HTTP/1.1 413 Payload Too Large"},
      {"negative Content-Length", "POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"10000 headers", headers, "HTTP/1.1 413 Payload Too Large"},
      {"no version", "GET /\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"binary", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), "HTTP/1.1 400 Bad Request"},
      {"chunked", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TClient client(Port());
    client.Send(c.data);
    TResponse r;
    ASSERT_TRUE(client.Read(&r));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Header("Connection"), "close");
    EXPECT_TRUE(client.Closed(3s));
    TClient next(Port());
    EXPECT_EQ(next.Get("echo").body, "echo");
  }
}

}  // namespace
}  // namespace ov
