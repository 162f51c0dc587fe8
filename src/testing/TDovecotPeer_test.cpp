#include "testing/TDovecotPeer.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/TTextClient.h"

namespace ov {
namespace {

class TDovecotPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_peer.IsRunning()) << m_peer.GetStartError(); }

  TDovecotPeer m_peer;
};

TEST_F(TDovecotPeerTest, Pop3LogsInAndLists) {
  TTextClient client(m_peer.GetPop3Port());
  ASSERT_TRUE(client.ReadUntil("+OK"));
  client.Send("USER " + m_peer.GetUser() + "\r\n");
  ASSERT_TRUE(client.ReadUntil("+OK"));
  client.Send("PASS " + m_peer.GetPassword() + "\r\n");
  ASSERT_TRUE(client.ReadUntil("+OK Logged in")) << client.Received();
  client.Send("LIST\r\nQUIT\r\n");
  EXPECT_TRUE(client.ReadUntil("+OK 0 messages")) << client.Received();
  EXPECT_TRUE(client.ReadUntil("+OK Logging out")) << client.Received();
}

TEST_F(TDovecotPeerTest, ImapTakesTheQuotedPasswordAndSelectsTheInbox) {
  ASSERT_EQ("mail\"Pass\\1", m_peer.GetPassword());
  static const struct {
    const char* password;  // as an IMAP quoted string
    const char* reply;
  } kCases[] = {
      {"\"mail\\\"Pass\\\\1\"", "a1 OK"},
      {"\"mail\\\"Pass\\1\"", "a1 NO"},  // a lone backslash is not the password
      {"\"wrong\"", "a1 NO"},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.password);
    TTextClient client(m_peer.GetImapPort());
    ASSERT_TRUE(client.ReadUntil("* OK"));
    client.Send("a1 LOGIN \"" + m_peer.GetUser() + "\" " + entry.password + "\r\n");
    ASSERT_TRUE(client.ReadUntil(entry.reply, std::chrono::seconds(15))) << client.Received();
    if (std::string(entry.reply) == "a1 OK") {
      client.Send("a2 SELECT \"INBOX\"\r\n");
      EXPECT_TRUE(client.ReadUntil("a2 OK")) << client.Received();
      client.Send("a3 LOGOUT\r\n");
      EXPECT_TRUE(client.ReadUntil("a3 OK")) << client.Received();
    }
  }
}

}  // namespace
}  // namespace ov
