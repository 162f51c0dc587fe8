#include "clients/TWinHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/LoopbackSockets.h"
#include "testing/TNginxPeer.h"
#include "testing/TSilentListener.h"
#include "testing/TTempDir.h"
#include "testing/TTinyproxyPeer.h"

namespace ov {
namespace {

const std::string kScripts = std::string(OV_SOURCE_DIR) + "/../../tests/peers/nginx";
const std::string kProxyScripts = std::string(OV_SOURCE_DIR) + "/../../tests/peers/tinyproxy";

class TWinHttpClientTest : public ::testing::Test {
 protected:
  TWinHttpClientTest() : m_nginx(kScripts) {}

  void SetUp() override { ASSERT_TRUE(m_nginx.IsRunning()) << m_nginx.GetStartError(); }

  bool Get(TWinHttpClient& client, const char* path, int verb = IWinHttpClient::kGet) {
    return client.Open("", 0) && client.Connect("127.0.0.1", m_nginx.GetPort(), "", "") &&
           client.SendRequest(verb, path, false, nullptr);
  }

  TNginxPeer m_nginx;
};

TEST_F(TWinHttpClientTest, GetReturnsStatusAndBody) {
  const std::string content("binary\0body\r\n", 13);
  m_nginx.PutFile("file.bin", content);
  TWinHttpClient client;
  ASSERT_TRUE(Get(client, "file.bin")) << client.GetErrorText().Str();
  EXPECT_EQ(client.GetStatusCode(), 200);
  std::string body;
  ASSERT_TRUE(client.ReadBody(body));
  EXPECT_EQ(body, content);
  EXPECT_EQ(m_nginx.GetRequests(1), "GET /file.bin HTTP/1.1\n");
}

TEST_F(TWinHttpClientTest, ErrorStatusIsAResponse) {
  TWinHttpClient client;
  ASSERT_TRUE(Get(client, "/missing"));
  EXPECT_EQ(client.GetStatusCode(), 404);
}

TEST_F(TWinHttpClientTest, EmptyBodyReadsAsEmpty) {
  m_nginx.PutFile("empty", "");
  TWinHttpClient client;
  ASSERT_TRUE(Get(client, "empty"));
  EXPECT_EQ(client.GetStatusCode(), 200);
  TString body = "old";
  ASSERT_TRUE(client.ReadResponse(body));
  EXPECT_TRUE(body.IsEmpty());
}

TEST_F(TWinHttpClientTest, HeadAndPost) {
  m_nginx.PutFile("page", "content");
  TWinHttpClient head;
  ASSERT_TRUE(Get(head, "page", TWinHttpClient::kVerbHead));
  EXPECT_EQ(head.GetStatusCode(), 200);
  std::string body = "old";
  ASSERT_TRUE(head.ReadBody(body));
  EXPECT_TRUE(body.empty());

  TWinHttpClient post;
  const TString data = "a=1";
  ASSERT_TRUE(post.Open("", 0));
  ASSERT_TRUE(post.Connect("127.0.0.1", m_nginx.GetPort(), "", ""));
  ASSERT_TRUE(post.SendRequest(TWinHttpClient::kVerbPost, "page", false, &data));
  EXPECT_EQ(post.GetStatusCode(), 405);  // nginx serves no POST to a static file
  EXPECT_EQ(m_nginx.GetRequests(2), "HEAD /page HTTP/1.1\nPOST /page HTTP/1.1\n");
}

TEST_F(TWinHttpClientTest, PathBytesCannotSplitTheRequest) {
  TWinHttpClient client;
  ASSERT_TRUE(Get(client, "a b\r\nX-Injected: 1"));
  EXPECT_EQ(client.GetStatusCode(), 404);
  EXPECT_EQ(m_nginx.GetRequests(1), "GET /a%20b%0D%0AX-Injected:%201 HTTP/1.1\n");
}

TEST_F(TWinHttpClientTest, EncodedPathsKeepTheirEscapesOnly) {
  TWinHttpClient client;
  client.SetPathEncoded(true);
  ASSERT_TRUE(Get(client, "a%20b?o=web%26db%2f1&p=100% x%4\r\nX: 1"));
  EXPECT_EQ(m_nginx.GetRequests(1),
            "GET /a%20b?o=web%26db%2f1&p=100%25%20x%254%0D%0AX:%201 HTTP/1.1\n");
}

TEST_F(TWinHttpClientTest, ClosedPortFailsWithConnectText) {
  TWinHttpClient client;
  ASSERT_TRUE(client.Open("", 0));
  ASSERT_TRUE(client.Connect("127.0.0.1", FindClosedLoopbackPort(), "", ""));
  EXPECT_FALSE(client.SendRequest(IWinHttpClient::kGet, "update.vcf"));
  EXPECT_EQ(client.GetErrorText(), "Cannot connect to host");
  EXPECT_EQ(client.GetStatusCode(), -1);
  TString body;
  EXPECT_FALSE(client.ReadResponse(body));
  EXPECT_EQ(client.GetErrorText(), "No response from server");
}

TEST_F(TWinHttpClientTest, ProxyCarriesTheRequest) {
  // nginx stands in for the proxy: it receives the absolute URL of the target.
  m_nginx.PutFile("update.vcf", "via proxy");
  TWinHttpClient client;
  ASSERT_TRUE(client.Open("127.0.0.1", m_nginx.GetPort()));
  ASSERT_TRUE(client.Connect("updates.invalid", 8080, "", ""));
  ASSERT_TRUE(client.SendRequest(IWinHttpClient::kGet, "update.vcf"));
  EXPECT_EQ(m_nginx.GetRequests(1), "GET http://updates.invalid:8080/update.vcf HTTP/1.1\n");
}

TEST_F(TWinHttpClientTest, HostsThatCouldChangeTheUrlAreRefused) {
  for (const char* host : {"", "user@host", "host/path", "host:80", "a b", "[::1", "h\r\n"}) {
    SCOPED_TRACE(host);
    TWinHttpClient client;
    ASSERT_TRUE(client.Open("", 0));
    EXPECT_FALSE(client.Connect(host, 80, "", ""));
    EXPECT_EQ(client.GetErrorText(), "Cannot connect to host");
    EXPECT_FALSE(client.SendRequest(IWinHttpClient::kGet, "x"));
  }
  TWinHttpClient client;
  EXPECT_FALSE(client.Open("proxy/x", 3128));
  EXPECT_EQ(m_nginx.GetRequests(), "");
}

TEST_F(TWinHttpClientTest, BodyPastTheCapEndsTheTransferAndKeepsItsStart) {
  std::string content;
  for (int i = 0; content.size() < 200000; ++i) content += std::to_string(i) + ",";
  m_nginx.PutFile("big", content);
  TWinHttpClient client;
  client.SetMaxBodyBytes(1000);
  std::vector<std::string> logged;
  client.SetLogger([&](const TString& text) { logged.push_back(text.Str()); });
  ASSERT_TRUE(Get(client, "big"));
  EXPECT_EQ(client.GetStatusCode(), 200);
  std::string body;
  ASSERT_TRUE(client.ReadBody(body));
  EXPECT_EQ(body, content.substr(0, 1000));
  EXPECT_TRUE(client.WasBodyCut());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("/big"), std::string::npos) << logged[0];

  TWinHttpClient exact;
  exact.SetMaxBodyBytes(content.size());
  ASSERT_TRUE(Get(exact, "big"));
  ASSERT_TRUE(exact.ReadBody(body));
  EXPECT_EQ(body, content);
  EXPECT_FALSE(exact.WasBodyCut());
}

TEST_F(TWinHttpClientTest, TimeOuts) {
  using std::chrono::milliseconds;
  // A host that never completes the handshake: the connect time-out.
  {
    TSilentListener silent;
    TWinHttpClient client;
    client.SetTimeouts(milliseconds(500), milliseconds(30000), milliseconds(0));
    ASSERT_TRUE(client.Open("", 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", silent.Port(), "", ""));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.SendRequest(IWinHttpClient::kGet, "x"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(client.GetErrorText(), "Cannot connect to host");
  }
  // A server that accepts and then says nothing: the silence time-out.
  {
    uint16_t port = 0;
    const int listener = ListenOnLoopback(4, port);
    ASSERT_GE(listener, 0);
    TWinHttpClient client;
    client.SetTimeouts(milliseconds(5000), milliseconds(1000), milliseconds(0));
    ASSERT_TRUE(client.Open("", 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", port, "", ""));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.SendRequest(IWinHttpClient::kGet, "x"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(client.GetErrorText(), "No response from server");
    ::close(listener);
  }
}

// The web peer: https with a test CA, a client-certificate site, a self-signed site,
// authentication, redirects and a second site on 127.0.0.2.
class TWinHttpClientWebTest : public ::testing::Test {
 protected:
  TWinHttpClientWebTest() : m_root(false), m_nginx(kScripts, true) {}

  void SetUp() override {
    ASSERT_TRUE(m_nginx.IsRunning()) << m_nginx.GetStartError();
    m_nginx.PutFile("page.html", "<html>page</html>");
    m_nginx.PutFile("auth/page.html", "protected");
  }

  // A client that trusts the test CA.
  void Prepare(TWinHttpClient& client) {
    client.SetCaFile(TString(m_nginx.GetCaFile()));
    client.SetRootFolder(TString(m_root.Path()));
  }

  bool Request(TWinHttpClient& client, uint16_t port, const char* path, bool secure,
               const char* user = "", const char* password = "",
               int verb = IWinHttpClient::kGet) {
    Prepare(client);
    return client.Open("", 0) && client.Connect("127.0.0.1", port, user, password) &&
           client.SendRequest(verb, path, secure, nullptr);
  }

  // Copies a file of the peer's PKI into the store folder certs/<store>.
  void AddToStore(const std::string& store, const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(m_root.Path()) / "certs" / store;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(file, folder / std::filesystem::path(file).filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }

  TTempDir m_root;
  TNginxPeer m_nginx;
};

TEST_F(TWinHttpClientWebTest, HttpsIsCheckedAgainstTheCaFile) {
  TWinHttpClient trusted;
  ASSERT_TRUE(Request(trusted, m_nginx.GetHttpsPort(), "page.html", true))
      << trusted.GetErrorText().Str();
  EXPECT_EQ(trusted.GetStatusCode(), 200);
  std::string body;
  ASSERT_TRUE(trusted.ReadBody(body));
  EXPECT_EQ(body, "<html>page</html>");

  TWinHttpClient selfSigned;
  EXPECT_FALSE(Request(selfSigned, m_nginx.GetSelfSignedPort(), "page.html", true));
  EXPECT_EQ(selfSigned.GetErrorText(),
            "Certificate security errors. The certificate is invalid and the request cannot be "
            "completed.");

  // Without the CA file only the system's authorities count, and they do not know the test CA.
  TWinHttpClient system;
  ASSERT_TRUE(system.Open("", 0));
  ASSERT_TRUE(system.Connect("127.0.0.1", m_nginx.GetHttpsPort(), "", ""));
  EXPECT_FALSE(system.SendRequest(IWinHttpClient::kGet, "page.html", true, nullptr));
  EXPECT_EQ(system.GetErrorText(), selfSigned.GetErrorText());
  EXPECT_EQ(system.GetStatusCode(), -1);
}

TEST_F(TWinHttpClientWebTest, Redirects) {
  static const struct {
    const char* path;
    bool secure;
    int status;
    const char* body;
    int requests;
  } kCases[] = {
      {"redirect", false, 200, "<html>page</html>", 2},
      // Not http or https: the answer stands, nothing more is fetched.
      {"ftp-redirect", false, 302, nullptr, 1},
      // Never down from https to http.
      {"to-http", true, 302, nullptr, 1},
      {"redirect", true, 200, "<html>page</html>", 2},
  };
  size_t requests = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    TWinHttpClient client;
    ASSERT_TRUE(Request(client, c.secure ? m_nginx.GetHttpsPort() : m_nginx.GetPort(), c.path,
                        c.secure))
        << client.GetErrorText().Str();
    EXPECT_EQ(client.GetStatusCode(), c.status);
    std::string body;
    ASSERT_TRUE(client.ReadBody(body));
    if (c.body != nullptr) {
      EXPECT_EQ(body, c.body);
    }
    requests += static_cast<size_t>(c.requests);
  }
  EXPECT_EQ(m_nginx.GetRequests(requests),
            "GET /redirect HTTP/1.1\nGET /page.html HTTP/1.1\n"
            "GET /ftp-redirect HTTP/1.1\n"
            "GET /to-http HTTP/1.1\n"
            "GET /redirect HTTP/1.1\nGET /page.html HTTP/1.1\n");
}

TEST_F(TWinHttpClientWebTest, CredentialProbe) {
  // The scheme is learned from the first answer, the second probe passes, the main request
  // carries the credentials; a HEAD still probes with GET.
  TWinHttpClient head;
  ASSERT_TRUE(Request(head, m_nginx.GetPort(), "auth/page.html", false, "tester", "secret",
                      TWinHttpClient::kVerbHead))
      << head.GetErrorText().Str();
  EXPECT_EQ(head.GetStatusCode(), 200);
  EXPECT_EQ(head.GetErrorText(), "");
  const std::string basic = "auth=\"Basic dGVzdGVyOnNlY3JldA==\"";
  std::string log = m_nginx.GetAccessLog(3);
  EXPECT_NE(log.find("\"GET /auth/page.html HTTP/1.1\" 401"), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /auth/page.html HTTP/1.1\" 200 127.0.0.1:" +
                     std::to_string(m_nginx.GetPort()) + " " + basic),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"HEAD /auth/page.html HTTP/1.1\" 200 127.0.0.1:" +
                     std::to_string(m_nginx.GetPort()) + " " + basic),
            std::string::npos)
      << log;

  // A server that always refuses: seven probes, then the main request reports its 401.
  TWinHttpClient refused;
  ASSERT_TRUE(Request(refused, m_nginx.GetPort(), "always401", false, "tester", "secret"));
  EXPECT_EQ(refused.GetStatusCode(), 401);
  EXPECT_EQ(refused.GetErrorText(), "Failed to authenticate");
  std::string expected =
      "HEAD /auth/page.html HTTP/1.1\n";
  for (int i = 0; i < 8; ++i) expected += "GET /always401 HTTP/1.1\n";
  const std::string requests = m_nginx.GetRequests(11);
  EXPECT_EQ(requests.substr(requests.find("HEAD")), expected);

  // A wrong password ends the same way.
  TWinHttpClient wrong;
  ASSERT_TRUE(Request(wrong, m_nginx.GetPort(), "auth/page.html", false, "tester", "wrong"));
  EXPECT_EQ(wrong.GetStatusCode(), 401);
  EXPECT_EQ(wrong.GetErrorText(), "Failed to authenticate");
}

TEST_F(TWinHttpClientWebTest, ClientCertificateFromTheStore) {
  AddToStore("My", m_nginx.GetClientPemFile());
  AddToStore("Pkcs12", m_nginx.GetClientP12File());
  static const struct {
    const char* store;
    const char* subject;
    bool found;
  } kCases[] = {
      {"My", "Orvanta Test Client", true},
      {"My", "orvanta test CLIENT", true},
      {"My", "O = Orvanta Tests", true},
      {"My", "Somebody else", false},
      {"Pkcs12", "Orvanta Test Client", true},
      // Reduced to its base name: the store "My".
      {"../../My", "Orvanta Test Client", true},
      {"Missing", "Orvanta Test Client", false},
      {"", "Orvanta Test Client", false},
      {"My", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.store) + " / " + c.subject);
    EXPECT_EQ(TWinHttpClient::FindClientCertificate(TString(m_root.Path()), c.store, c.subject),
              c.found);
  }

  for (const char* store : {"My", "Pkcs12"}) {
    SCOPED_TRACE(store);
    TWinHttpClient client;
    client.SetCertificateStore(store);
    client.SetCertificateSubject("Orvanta Test Client");
    ASSERT_TRUE(Request(client, m_nginx.GetClientCertificatePort(), "page.html", true))
        << client.GetErrorText().Str();
    EXPECT_EQ(client.GetStatusCode(), 200);
  }
  EXPECT_NE(m_nginx.GetAccessLog(2).find("client=\"CN=Orvanta Test Client,O=Orvanta Tests\""),
            std::string::npos);

  // Without a certificate the site refuses the request.
  TWinHttpClient without;
  ASSERT_TRUE(Request(without, m_nginx.GetClientCertificatePort(), "page.html", true));
  EXPECT_EQ(without.GetStatusCode(), 400);
}

TEST_F(TWinHttpClientWebTest, NamedProxyIsBypassedForNamesWithoutADot) {
  TTinyproxyPeer proxy(kProxyScripts);
  ASSERT_TRUE(proxy.IsRunning()) << proxy.GetStartError();
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    TWinHttpClient client;
    ASSERT_TRUE(client.Open("127.0.0.1", proxy.GetPort()));
    ASSERT_TRUE(client.Connect(host, m_nginx.GetPort(), "", ""));
    ASSERT_TRUE(client.SendRequest(IWinHttpClient::kGet, "page.html", false, nullptr))
        << client.GetErrorText().Str();
    EXPECT_EQ(client.GetStatusCode(), 200);
  }
  const std::string log = m_nginx.GetAccessLog(2);
  const size_t first = log.find('\n');
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.substr(0, first).find("via=\"1.1 orvanta-test-proxy"), std::string::npos) << log;
  EXPECT_NE(log.substr(first).find("via=\"-\""), std::string::npos) << log;
}

// A proxy that asks for a log-on (407) gets the user's name and password; the server behind it,
// which asked for nothing, never sees them.
TEST_F(TWinHttpClientWebTest, AProxyThatAsksForALogOnGetsIt) {
  TTinyproxyPeer proxy(kProxyScripts, "proxyuser:proxypass");
  ASSERT_TRUE(proxy.IsRunning()) << proxy.GetStartError();
  TWinHttpClient refused;
  ASSERT_TRUE(refused.Open("127.0.0.1", proxy.GetPort()));
  ASSERT_TRUE(refused.Connect("127.0.0.1", m_nginx.GetPort(), "", ""));
  ASSERT_TRUE(refused.SendRequest(IWinHttpClient::kGet, "page.html", false, nullptr));
  EXPECT_EQ(refused.GetStatusCode(), 407);

  TWinHttpClient client;
  ASSERT_TRUE(client.Open("127.0.0.1", proxy.GetPort()));
  ASSERT_TRUE(client.Connect("127.0.0.1", m_nginx.GetPort(), "proxyuser", "proxypass"));
  ASSERT_TRUE(client.SendRequest(IWinHttpClient::kGet, "page.html", false, nullptr))
      << client.GetErrorText().Str();
  EXPECT_EQ(client.GetStatusCode(), 200);
  const std::string log = m_nginx.GetAccessLog(1);
  EXPECT_NE(log.find("via=\"1.1 orvanta-test-proxy"), std::string::npos) << log;
  EXPECT_NE(log.find("auth=\"-\""), std::string::npos) << log;
}

}  // namespace
}  // namespace ov
