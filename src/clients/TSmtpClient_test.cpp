#include "clients/TSmtpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/TRefPtr.h"
#include "testing/TScriptServer.h"

namespace ov {
namespace {

using S = TScriptServer;

// The replies of a server that accepts everything, up to the end of data.
std::vector<S::TStep> AcceptingScript() {
  return {S::Send("220 test ESMTP\r\n"),
          S::Expect("HELO orvanta.test\r\n"),
          S::Send("250 hello\r\n"),
          S::Expect("\r\n"),
          S::Send("250 sender ok\r\n"),
          S::Expect("\r\n"),
          S::Send("250 recipient ok\r\n"),
          S::Expect("DATA\r\n"),
          S::Send("354 go on\r\n"),
          S::Expect("\r\n.\r\n"),
          S::Send("250 queued\r\n"),
          S::Expect("QUIT \r\n"),
          S::Send("221 bye\r\n")};
}

TEST(TSmtpClientTest, ARecipientRefusedWith550FailsItsStep) {
  S server({S::Send("220 test\r\n"), S::Expect("\r\n"), S::Send("250 hello\r\n"),
            S::Expect("\r\n"), S::Send("250 ok\r\n"), S::Expect("RCPT TO:<nobody@example.com>\r\n"),
            S::Send("550 no such user\r\n")});
  {
    TSmtpClient client(server.Port());
    ASSERT_TRUE(client.Connect("127.0.0.1", "orvanta.test"));
    ASSERT_TRUE(client.MailFrom("monitor@example.com"));
    EXPECT_FALSE(client.RcptTo("nobody@example.com"));
  }
  EXPECT_TRUE(server.Finish());
}

TEST(TSmtpClientTest, ASilentServerAfterTheGreetingFailsAfterTheReplyLimit) {
  S server({S::Send("220 test\r\n"), S::Expect("HELO"), S::Pause(std::chrono::seconds(12))});
  TSmtpClient client(server.Port());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect("127.0.0.1", "orvanta.test"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}

TEST(TSmtpClientTest, ACloseAfterTheEndOfDataIsAMessageNotAccepted) {
  std::vector<S::TStep> script = AcceptingScript();
  script.resize(10);  // up to the end of data
  script.push_back(S::Close());
  S server(script);
  {
    TSmtpClient client(server.Port());
    ASSERT_TRUE(client.Connect("127.0.0.1", "orvanta.test"));
    ASSERT_TRUE(client.MailFrom("monitor@example.com"));
    ASSERT_TRUE(client.RcptTo("ops@example.com"));
    EXPECT_FALSE(client.SendData("Alarm", "body"));
    EXPECT_EQ(client.GetErrorText(), "Message not accepted by SMTP server");
  }
  EXPECT_TRUE(server.Finish());
}

TEST(TSmtpClientTest, MultiLineAndSplitRepliesKeepTheDialogueAligned) {
  S server({S::Send("220-test ESMTP\r\n220-more text\r\n220 ready\r\n"),
            S::Expect("HELO orvanta.test\r\n"),
            S::Send("250-hello\r\n250-SIZE 1000\r\n"),
            S::Pause(std::chrono::milliseconds(200)),
            S::Send("250 HELP\r\n"),
            S::Expect("MAIL From:<monitor@example.com>\r\n"),
            S::Send("25"),
            S::Pause(std::chrono::milliseconds(200)),
            S::Send("0 sender ok\r\n"),
            S::Expect("RCPT TO:<ops@example.com>\r\n"),
            S::Send("250 ok\r\n"),
            S::Expect("RCPT TO:<gone@example.com>\r\n"),
            S::Send("550-no\r\n550 such user\r\n"),
            S::Expect("QUIT \r\n"),
            S::Send("221 bye\r\n")});
  {
    TSmtpClient client(server.Port());
    ASSERT_TRUE(client.Connect("127.0.0.1", "orvanta.test"));
    EXPECT_TRUE(client.MailFrom("monitor@example.com"));
    EXPECT_TRUE(client.RcptTo("ops@example.com"));
    EXPECT_FALSE(client.RcptTo("gone@example.com"));
    EXPECT_TRUE(client.Quit());
  }
  EXPECT_TRUE(server.Finish());
}

TEST(TSmtpClientTest, LineBreaksInHeaderValuesAreRefusedBeforeAnythingGoesOut) {
  static const struct {
    const char* recipient;
    const char* subject;
  } kCases[] = {
      {"ops@example.com\r\nRCPT TO:<spy@example.com>", "Alarm"},
      {"ops@example.com>\r\n", "Alarm"},
      {"a>b@example.com", "Alarm"},
      {"ops@example.com", "Alarm\r\nBcc: spy@example.com"},
      {"ops@example.com", "Alarm\nBcc: spy@example.com"},
      {"ops@example.com", "Alarm\rx"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.recipient + std::string(" / ") + c.subject);
    S server(AcceptingScript());
    {
      TSmtpClient client(server.Port());
      ASSERT_TRUE(client.Connect("127.0.0.1", "orvanta.test"));
      ASSERT_TRUE(client.MailFrom("monitor@example.com"));
      if (!client.RcptTo(c.recipient)) {
        EXPECT_EQ(client.GetErrorText(), "Invalid character in mail header");
        EXPECT_EQ(server.Received().find("RCPT"), std::string::npos);
        continue;
      }
      EXPECT_FALSE(client.SendData(c.subject, "body"));
      EXPECT_EQ(client.GetErrorText(), "Invalid character in mail header");
      EXPECT_EQ(server.Received().find("DATA"), std::string::npos);
      EXPECT_EQ(server.Received().find("spy"), std::string::npos);
    }
    server.Finish();
    EXPECT_EQ(server.Received().find("spy"), std::string::npos);
  }
}

TEST(TSmtpClientTest, AMultipartMailWithBase64HasNoBareLineFeedInItsData) {
  S server(AcceptingScript());
  {
    TSmtpClient client(server.Port());
    client.SetContentType("text/html");
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    client.AddPart(MakeRef<TMailPart>("image_0", "chart.png", TMailPart::kInlineImage, bytes));
    client.AddPart(MakeRef<TMailPart>("", "data.bin", TMailPart::kAttachment, bytes));
    const std::string text = "line one\nline two\n";
    client.AddPart(MakeRef<TMailPart>("", "notes.txt", TMailPart::kInlineText,
                                      std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_TRUE(client.Connect("127.0.0.1", "orvanta.test"));
    ASSERT_TRUE(client.MailFrom("monitor@example.com"));
    ASSERT_TRUE(client.RcptTo("ops@example.com"));
    ASSERT_TRUE(client.SendData("Chart", "<p>see\n.\nthe chart</p>"));
    EXPECT_TRUE(client.Quit());
  }
  ASSERT_TRUE(server.Finish());
  const std::string received = server.Received();
  const size_t data = received.find("DATA\r\n");
  const size_t end = received.find("\r\n.\r\n", data);
  ASSERT_NE(data, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  for (size_t i = data; i <= end + 4; ++i) {
    if (received[i] == '\n') {
      ASSERT_EQ(received[i - 1], '\r') << "at " << i;
    }
  }
  const std::string message = received.substr(data, end - data);
  EXPECT_NE(message.find("Content-ID: <image_0>\r\n"), std::string::npos);
  EXPECT_NE(message.find("Content-Type: image/png; name=\"chart.png\"\r\n"), std::string::npos);
  EXPECT_NE(message.find("\r\n..\r\n"), std::string::npos);
  EXPECT_NE(message.find("--------------020304000702000999050209--"), std::string::npos);
}

TEST(TSmtpClientTest, APlainMailCarriesTheFixedHeaders) {
  S server(AcceptingScript());
  {
    TSmtpClient client(server.Port());
    ASSERT_TRUE(client.Connect("127.0.0.1", "orvanta.test"));
    ASSERT_TRUE(client.MailFrom("monitor@example.com"));
    ASSERT_TRUE(client.RcptTo("ops@example.com"));
    ASSERT_TRUE(client.SendData("Agent alarm", "text"));
    EXPECT_TRUE(client.Quit());
  }
  ASSERT_TRUE(server.Finish());
  const std::string received = server.Received();
  static const char* const kLines[] = {
      "HELO orvanta.test\r\n",
      "MAIL From:<monitor@example.com>\r\n",
      "RCPT TO:<ops@example.com>\r\n",
      "DATA\r\nFrom: \"Orvanta\" <monitor@example.com>\r\nTo: ops@example.com\r\n"
      "Subject: Agent alarm\r\nDate: ",
      " \r\nMIME-Version: 1.0\r\nX-Sender: Orvanta SMTP client\r\n"
      "Content-type: text/plain; charset=\"us-ascii\"\r\n\r\n\r\ntext\r\n\r\n\r\n.\r\nQUIT \r\n",
  };
  size_t at = 0;
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    const size_t found = received.find(line, at);
    ASSERT_NE(found, std::string::npos) << received;
    at = found;
  }
}

TEST(TSmtpClientTest, NoServerIsCannotConnect) {
  uint16_t port = 0;
  const int fd = ListenOnLoopback(1, port);
  ::close(fd);
  TSmtpClient client(port);
  EXPECT_FALSE(client.Connect("127.0.0.1", "orvanta.test"));
  EXPECT_EQ(client.GetErrorText(), "Cannot connect to SMTP server");
}

}  // namespace
}  // namespace ov
