#include "clients/TWinHttpClient.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/TNginxPeer.h"

namespace ov {
namespace {

const std::string kScripts = std::string(OV_SOURCE_DIR) + "/../../tests/peers/nginx";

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

}  // namespace
}  // namespace ov
