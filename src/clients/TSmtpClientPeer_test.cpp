// The SMTP client against a real exim that delivers to a Maildir: what arrives is parsed
// back (headers, MIME parts, base64) and compared with what was sent.
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "clients/TSmtpClient.h"
#include "foundation/TRefPtr.h"
#include "testing/TSmtpPeer.h"

namespace ov {
namespace {

// A stored mail with LF line ends: its header block and its body.
struct TStoredMail {
  std::string headers;
  std::string body;
};

TStoredMail Split(std::string mail) {
  std::string text;
  for (size_t i = 0; i < mail.size(); ++i) {
    if (mail[i] == '\r' && i + 1 < mail.size() && mail[i + 1] == '\n') continue;
    text += mail[i];
  }
  const size_t end = text.find("\n\n");
  if (end == std::string::npos) return {text, ""};
  return {text.substr(0, end + 1), text.substr(end + 2)};
}

int CountLines(const std::string& headers, const std::string& prefix) {
  int count = 0;
  size_t start = 0;
  while (start < headers.size()) {
    if (headers.compare(start, prefix.size(), prefix) == 0) ++count;
    const size_t next = headers.find('\n', start);
    if (next == std::string::npos) break;
    start = next + 1;
  }
  return count;
}

std::vector<uint8_t> DecodeBase64(const std::string& text) {
  std::string decoded;
  CryptoPP::StringSource source(text, true,
                                new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
  return std::vector<uint8_t>(decoded.begin(), decoded.end());
}

std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

class TSmtpClientPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_peer.IsRunning()) << m_peer.GetStartError(); }

  // Sends one mail to the recipients; the client may get parts first through prepare.
  void Send(const std::vector<std::string>& recipients, const std::string& subject,
            const std::string& body, TSmtpClient& client) {
    ASSERT_TRUE(client.Connect("127.0.0.1", "orvanta.test")) << client.GetErrorText().Str();
    ASSERT_TRUE(client.MailFrom("monitor@orvanta.test"));
    for (const std::string& recipient : recipients) ASSERT_TRUE(client.RcptTo(TString(recipient)));
    ASSERT_TRUE(client.SendData(TString(subject), TString(body))) << client.GetErrorText().Str();
    EXPECT_TRUE(client.Quit());
  }

  TStoredMail OnlyMail() {
    EXPECT_TRUE(m_peer.WaitForMails(1));
    const std::vector<std::string> mails = m_peer.DeliveredMails();
    EXPECT_EQ(mails.size(), 1u);
    return mails.empty() ? TStoredMail{} : Split(mails[0]);
  }

  TSmtpPeer m_peer{TSmtpPeer::TOptions::Maildir()};
};

TEST_F(TSmtpClientPeerTest, APlainMailArrivesWithItsHeaders) {
  TSmtpClient client(m_peer.GetPort());
  ASSERT_NO_FATAL_FAILURE(Send({"ops@example.com"}, "Agent alarm", "CPU load 97%\r\nsecond line",
                               client));
  const TStoredMail mail = OnlyMail();
  EXPECT_NE(mail.headers.find("From: \"Orvanta\" <monitor@orvanta.test>\n"), std::string::npos)
      << mail.headers;
  EXPECT_NE(mail.headers.find("To: ops@example.com\n"), std::string::npos);
  EXPECT_NE(mail.headers.find("Subject: Agent alarm\n"), std::string::npos);
  EXPECT_NE(mail.headers.find("MIME-Version: 1.0\n"), std::string::npos);
  EXPECT_NE(mail.headers.find("X-Sender: Orvanta SMTP client\n"), std::string::npos);
  EXPECT_EQ(CountLines(mail.headers, "Content-type:"), 1);
  EXPECT_NE(mail.headers.find("Content-type: text/plain; charset=\"us-ascii\"\n"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(
      mail.headers,
      std::regex(R"(\nDate: [A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d [+-]\d{4} ?\n)")))
      << mail.headers;
  EXPECT_EQ(mail.body, "\nCPU load 97%\nsecond line\n\n\n");
}

TEST_F(TSmtpClientPeerTest, TwoRecipientsGetOneToHeader) {
  TSmtpClient client(m_peer.GetPort());
  ASSERT_NO_FATAL_FAILURE(Send({"first@example.com", "second@example.com"}, "Two", "x", client));
  ASSERT_TRUE(m_peer.WaitForMails(2));
  const std::vector<std::string> mails = m_peer.DeliveredMails();
  ASSERT_EQ(mails.size(), 2u);
  for (const std::string& stored : mails) {
    const TStoredMail mail = Split(stored);
    EXPECT_EQ(CountLines(mail.headers, "To:"), 1) << mail.headers;
    EXPECT_NE(mail.headers.find("To: first@example.com\n"), std::string::npos);
  }
}

TEST_F(TSmtpClientPeerTest, ABodyLineOfOnePeriodArrivesIntact) {
  TSmtpClient client(m_peer.GetPort());
  ASSERT_NO_FATAL_FAILURE(Send({"ops@example.com"}, "Dots", "before\r\n.\r\n..\r\nafter", client));
  EXPECT_EQ(OnlyMail().body, "\nbefore\n.\n..\nafter\n\n\n");
}

TEST_F(TSmtpClientPeerTest, ALongBodyArrivesWhole) {
  std::string body;
  for (int line = 0; body.size() < 100000; ++line) {
    body += "line " + std::to_string(line) + " " + std::string(60, static_cast<char>('a' + line % 26)) +
            "\r\n";
  }
  body.resize(100000);
  body.back() = 'z';
  ASSERT_GT(TSmtpClient::BlockSizes(body.size() + 200).size(), 2u);
  TSmtpClient client(m_peer.GetPort());
  ASSERT_NO_FATAL_FAILURE(Send({"ops@example.com"}, "Long", body, client));
  std::string expected;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') continue;
    expected += body[i];
  }
  EXPECT_EQ(OnlyMail().body, "\n" + expected + "\n\n\n");
}

TEST_F(TSmtpClientPeerTest, InlineImagesAndAnAttachmentDecodeToTheirBytes) {
  const std::vector<uint8_t> chart = Bytes(1500, 1);
  const std::vector<uint8_t> logo = Bytes(77, 5);
  const std::vector<uint8_t> attachment = Bytes(100, 9);
  TSmtpClient client(m_peer.GetPort());
  client.SetContentType("text/html");
  client.AddPart(MakeRef<TMailPart>("image_0", "chart.png", TMailPart::kInlineImage, chart));
  client.AddPart(MakeRef<TMailPart>("", "logo.gif", TMailPart::kInlineImage, logo));
  client.AddPart(MakeRef<TMailPart>("", "report.bin", TMailPart::kAttachment, attachment));
  ASSERT_NO_FATAL_FAILURE(
      Send({"ops@example.com"}, "Charts", "<img src=\"cid:image_0\">", client));
  const TStoredMail mail = OnlyMail();
  EXPECT_NE(mail.headers.find("Content-Type: multipart/related; type=\"text/html\"; "
                              "boundary=\"------------020304000702000999050209\"\n"),
            std::string::npos)
      << mail.headers;

  // The parts between the boundary lines: headers, empty line, content.
  const std::string boundary = "--------------020304000702000999050209";
  std::vector<TStoredMail> parts;
  size_t at = mail.body.find(boundary + "\n");
  ASSERT_NE(at, std::string::npos) << mail.body;
  while (at != std::string::npos) {
    const size_t start = at + boundary.size() + 1;
    size_t next = mail.body.find("\n" + boundary, start);
    if (next == std::string::npos) break;
    parts.push_back(Split(mail.body.substr(start, next + 1 - start)));
    at = mail.body.compare(next + 1 + boundary.size(), 2, "--") == 0 ? std::string::npos
                                                                    : next + 1;
  }
  ASSERT_EQ(parts.size(), 4u) << mail.body;
  EXPECT_NE(parts[0].headers.find("Content-Type: text/html; charset=us-ascii; format=flowed\n"),
            std::string::npos);
  EXPECT_NE(parts[0].body.find("<img src=\"cid:image_0\">"), std::string::npos);

  EXPECT_NE(parts[1].headers.find("Content-Type: image/png; name=\"chart.png\"\n"),
            std::string::npos)
      << parts[1].headers;
  EXPECT_NE(parts[1].headers.find("Content-ID: <image_0>\n"), std::string::npos);
  EXPECT_EQ(DecodeBase64(parts[1].body), chart);

  EXPECT_NE(parts[2].headers.find("Content-Type: image/gif; name=\"logo.gif\"\n"),
            std::string::npos)
      << parts[2].headers;
  EXPECT_EQ(parts[2].headers.find("Content-ID"), std::string::npos);
  EXPECT_EQ(DecodeBase64(parts[2].body), logo);

  EXPECT_NE(parts[3].headers.find("Content-Type: application/octet-stream; name=\"report.bin\"\n"),
            std::string::npos);
  EXPECT_NE(parts[3].headers.find("Content-Disposition: inline; filename=\"report.bin\"\n"),
            std::string::npos);
  // 100 bytes: two lines of 72 and 64 characters.
  const size_t firstBreak = parts[3].body.find('\n');
  EXPECT_EQ(firstBreak, 72u);
  EXPECT_EQ(parts[3].body.find('\n', firstBreak + 1), 72u + 1 + 64);
  EXPECT_EQ(DecodeBase64(parts[3].body), attachment);
}

}  // namespace
}  // namespace ov
