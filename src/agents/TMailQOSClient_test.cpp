// The test-mail client's reading of what a POP3 server sends (listings, headers, dates) and
// its POP3 dialogue against a server played by the test: the replies dovecot never sends.
#include "agents/TMailQOSClient.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/TLineServer.h"
#include "testing/TTimeZoneGuard.h"

namespace ov {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return static_cast<int64_t>(timegm(&fields));
}

std::string Message(const std::string& headers) {
  return "+OK message follows\r\n" + headers + "\r\nbody\r\n.\r\n";
}

TEST(TMailQOSClientTest, ReceivedDatesAreReadAsUtcInEveryZone) {
  static const struct {
    const char* headers;
    bool dated;
    int64_t time;
  } kCases[] = {
      {"Received: from a by b; Mon, 13 Dec 2010 17:34:16 +0100 (CET)\r\n", true,
       Utc(2010, 12, 13, 16, 34, 16)},
      {"Received: from a by b; Tue, 13 Jul 2010 17:34:16 +0200 (CEST)\r\n", true,
       Utc(2010, 7, 13, 15, 34, 16)},
      {"Received: from a by b; Mon, 13 Dec 2010 17:34:16 -0500\r\n", true,
       Utc(2010, 12, 13, 22, 34, 16)},
      // The offset's minutes count.
      {"Received: from a by b; Mon, 13 Dec 2010 17:34:16 +0530\r\n", true,
       Utc(2010, 12, 13, 12, 4, 16)},
      // Folded the way mail servers write it.
      {"Received: from a\r\n\tby b with smtp\r\n\tfor x@y;\r\n\tWed, 16 Dec 2026 06:40:21 +0000\r\n",
       true, Utc(2026, 12, 16, 6, 40, 21)},
      // A header without the year gives way to the next one that has it.
      {"Received: from a by b; Mon, 13 Dec\r\n"
       "Received: from c by d; Sun, 12 Dec 2010 10:00:00 +0000\r\n",
       true, Utc(2010, 12, 12, 10, 0, 0)},
      // The topmost complete date is the one read.
      {"Received: by b; Mon, 13 Dec 2010 11:00:00 +0000\r\n"
       "Received: by d; Sun, 12 Dec 2010 10:00:00 +0000\r\n",
       true, Utc(2010, 12, 13, 11, 0, 0)},
      {"Subject: no date here\r\n", false, 0},
      {"Received: from a by b; Mon, 32 Dec 2010 17:34:16 +0000\r\n", false, 0},
      {"Received: from a by b; Mon, 13 Dec 2010 25:34:16 +0000\r\n", false, 0},
      {"Received: from a by b; Mon, 13 Dec 2010 17:60:16 +0000\r\n", false, 0},
      {"Received: from a by b without a date\r\n", false, 0},
  };
  for (const char* zone : {"Europe/Berlin", "UTC"}) {
    TTimeZoneGuard guard(zone);
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(zone) + ": " + c.headers);
      const TMailQOSClient::THeaderScan scan = TMailQOSClient::ScanHeaders(Message(c.headers));
      EXPECT_EQ(scan.dated, c.dated);
      if (c.dated) {
        EXPECT_EQ(scan.receivedTime, c.time);
      }
    }
  }
}

TEST(TMailQOSClientTest, SubjectsAndHeaderEnd) {
  static const struct {
    const char* headers;
    bool testMail;
    int64_t stamp;
  } kCases[] = {
      {"Subject: OVT QOS MAILAGENT:1700000000 1700003600\r\n", true, 1700000000},
      {"subject:   OVT QOS MAILAGENT:42 43  \r\n", true, 42},
      {"Subject: Re: OVT QOS MAILAGENT:42 43\r\n", true, 42},
      {"Subject: hello\r\n", false, 0},
      {"Subject: OVT QOS MAILAGENT:42\r\n", false, 0},
      {"Subject: OVT QOS MAILAGENT:4x2 43\r\n", false, 0},
      {"Subject: OVT QOS MAILAGENT: 43\r\n", false, 0},
      // The headers end at the empty line and at the multipart boundary.
      {"From: a\r\n\r\nSubject: OVT QOS MAILAGENT:42 43\r\n", false, 0},
      {"Content-Type: multipart/related; boundary=\"x\"\r\nSubject: OVT QOS MAILAGENT:42 43\r\n",
       false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.headers);
    const TMailQOSClient::THeaderScan scan = TMailQOSClient::ScanHeaders(Message(c.headers));
    EXPECT_EQ(scan.testMail, c.testMail);
    EXPECT_EQ(scan.stamp, c.stamp);
  }
}

TEST(TMailQOSClientTest, Listings) {
  static const struct {
    const char* listing;
    bool ok;
    std::vector<uint32_t> numbers;
  } kCases[] = {
      {"+OK 2 messages:\r\n1 120\r\n2 340\r\n.\r\n", true, {1, 2}},
      {"+ok\r\n3 0\r\n4 x\r\n.\r\n", true, {3, 4}},
      {"+OK 0 messages:\r\n.\r\n", true, {}},
      {"+OK scan listing follows 1.5\r\n.\r\n", true, {}},
      {"-ERR no such thing\r\n", false, {}},
      {"", false, {}},
      {"+OK\r\nx 1\r\n0 5\r\n-1 5\r\n7\r\n.\r\n9 9\r\n", true, {7}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.listing);
    std::vector<uint32_t> numbers;
    EXPECT_EQ(TMailQOSClient::ParseListing(c.listing, numbers), c.ok);
    EXPECT_EQ(numbers, c.numbers);
  }
}

// A POP3 server played by the test: answers each command line with the reply the handler
// gives, in the pieces it gives, a short pause after each, and notes every line. Ends when the
// client closes or after 15 s.
class TPop3Responder : public TLineServer {
 public:
  TPop3Responder(std::string greeting, THandler handler)
      : TLineServer(std::move(greeting), std::move(handler),
                    {.piecePause = milliseconds(3), .timeLimit = std::chrono::seconds(15)}) {}
};

// The pieces of a text of `size` bytes each.
std::vector<std::string> Pieces(const std::string& text, size_t size) {
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
  return pieces;
}

std::string TestMail(const TMailQOSClient& client) {
  return "+OK message follows\r\nReceived: from a by b; Wed, 16 Dec 2026 06:40:21 +0000\r\n"
         "Subject: " +
         client.GetSubject().Str() + "\r\n\r\nORVANTA MAIL QOS AGENT TEST\r\n..stuffed\r\n.\r\n";
}

// A mailbox of a stranger's mail (number 1) and the test mail (number 2); USER and PASS are
// answered in lower case, the listing gives sizes of 0 and "x", and the test mail comes in
// pieces of 7 bytes.
TPop3Responder::THandler MailboxHandler(const TMailQOSClient& client, size_t pieceSize) {
  return [&client, pieceSize](const std::string& line) -> std::vector<std::string> {
    if (line.rfind("USER ", 0) == 0 || line.rfind("PASS ", 0) == 0) return {"+ok\r\n"};
    if (line == "LIST") return {"+OK 2 messages\r\n1 0\r\n2 x\r\n.\r\n"};
    if (line == "RETR 1") return {"+OK\r\nSubject: hello\r\n\r\nhi\r\n.\r\n"};
    if (line == "RETR 2") return Pieces(TestMail(client), pieceSize);
    if (line.rfind("DELE ", 0) == 0) return {"+OK deleted\r\n"};
    if (line == "QUIT") return {"+OK bye\r\n"};
    return {"-ERR what\r\n"};
  };
}

TEST(TMailQOSClientTest, FindsTheTestMailAndEmptiesTheBox) {
  TMailQOSClient client;
  client.ComposeTestMail();
  TPop3Responder server("+OK ready\r\n", MailboxHandler(client, 7));
  client.SetAccount("box@test", "user", "secret");
  client.SetPop3Server("127.0.0.1", server.Port());
  const auto start = Clock::now();
  EXPECT_TRUE(client.FetchTestMail()) << client.GetErrorText();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(client.GetErrorText(), "");
  EXPECT_EQ(client.GetDeliveryTime(), Utc(2026, 12, 16, 6, 40, 21) - client.GetSendTime());
  EXPECT_GE(client.GetLoginTime(), 0.0f);
  const std::vector<std::string> expected = {"USER user", "PASS secret", "LIST",   "RETR 1",
                                             "RETR 2",    "DELE 1",      "DELE 2", "QUIT"};
  EXPECT_EQ(server.Lines(), expected);
}

TEST(TMailQOSClientTest, DialogueOutcomes) {
  const auto mailbox = [](const TMailQOSClient& client) { return MailboxHandler(client, 4096); };
  static const struct {
    const char* name;
    const char* greeting;
    std::function<std::vector<std::string>(const std::string&)> handler;
    const char* user;
    bool passes;
    const char* error;
  } kCases[] = {
      {"lower-case greeting", "+ok ready\r\n", nullptr, "user", false,
       "Cannot retrieve mail from POP3 server"},
      {"no account: the greeting only", "+OK ready\r\n", nullptr, "", true, ""},
      {"user refused", "+OK ready\r\n",
       [](const std::string&) -> std::vector<std::string> { return {"-ERR who?\r\n"}; }, "user",
       false, "Cannot retrieve mail from POP3 server, invalid username. Server returned -ERR who?"},
      {"password refused", "+OK ready\r\n",
       [](const std::string& line) -> std::vector<std::string> {
         if (line.rfind("USER", 0) == 0) return {"+OK\r\n"};
         return {"-ERR [AUTH] Authentication failed.\r\n"};
       },
       "user", false,
       "Cannot retrieve mail from POP3 server, invalid password or mailbox locked. Server "
       "returned -ERR [AUTH] Authentication failed."},
      {"listing refused", "+OK ready\r\n",
       [](const std::string& line) -> std::vector<std::string> {
         if (line == "LIST") return {"-ERR busy\r\n"};
         return {"+OK\r\n"};
       },
       "user", false, "Cannot retrieve mail from POP3 server, invalid response from server"},
      {"empty box", "+OK ready\r\n",
       [](const std::string& line) -> std::vector<std::string> {
         if (line == "LIST") return {"+OK 0 messages\r\n.\r\n"};
         return {"+OK\r\n"};
       },
       "user", false, "Mail box was empty, mail not received within time limit"},
      {"only strangers' mail", "+OK ready\r\n",
       [](const std::string& line) -> std::vector<std::string> {
         if (line == "LIST") return {"+OK\r\n1 5\r\n.\r\n"};
         if (line == "RETR 1") return {"+OK\r\nSubject: hi\r\n\r\n.\r\n"};
         return {"+OK\r\n"};
       },
       "user", false, "Test mail not found in mailbox"},
      {"listing without its end after 30 rounds", "+OK ready\r\n",
       [](const std::string& line) -> std::vector<std::string> {
         if (line != "LIST") return {"+OK\r\n"};
         std::vector<std::string> lines = {"+OK\r\n"};
         for (int i = 1; i <= 200; ++i) lines.push_back(std::to_string(i) + " 10\r\n");
         return lines;
       },
       "user", false, "Cannot retrieve mail from POP3 server, invalid response from server"},
      {"deletion refused", "+OK ready\r\n",
       [](const std::string& line) -> std::vector<std::string> {
         if (line == "LIST") return {"+OK\r\n1 5\r\n.\r\n"};
         if (line == "RETR 1") return {"+OK\r\nSubject: hi\r\n\r\n.\r\n"};
         if (line.rfind("DELE", 0) == 0) return {"-ERR no\r\n"};
         return {"+OK\r\n"};
       },
       "user", false, "Cannot delete mail in inbox"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TMailQOSClient client;
    client.ComposeTestMail();
    TPop3Responder server(c.greeting, c.handler ? c.handler : mailbox(client));
    client.SetAccount("box@test", c.user, "secret");
    client.SetPop3Server("127.0.0.1", server.Port());
    const auto start = Clock::now();
    EXPECT_EQ(client.FetchTestMail(), c.passes);
    EXPECT_EQ(client.GetErrorText(), c.error);
    // Every reply came at once: no case waits out a time-out.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  }
}

TEST(TMailQOSClientTest, SilentServerAndMessageCutShort) {
  {
    SCOPED_TRACE("no greeting");
    TPop3Responder server("", [](const std::string&) { return std::vector<std::string>(); });
    TMailQOSClient client;
    client.SetAccount("box@test", "user", "secret");
    client.SetPop3Server("127.0.0.1", server.Port());
    const auto start = Clock::now();
    EXPECT_FALSE(client.FetchTestMail());
    EXPECT_EQ(client.GetErrorText(), "Cannot retrieve mail from POP3 server");
    EXPECT_GE(Clock::now() - start, milliseconds(2900));
  }
  {
    SCOPED_TRACE("a message whose end never comes");
    TPop3Responder server("+OK\r\n", [](const std::string& line) -> std::vector<std::string> {
      if (line == "LIST") return {"+OK\r\n1 5\r\n.\r\n"};
      if (line == "RETR 1") return {"+OK\r\nSubject: hi\r\n"};
      return {"+OK\r\n"};
    });
    TMailQOSClient client;
    client.SetAccount("box@test", "user", "secret");
    client.SetPop3Server("127.0.0.1", server.Port());
    EXPECT_FALSE(client.FetchTestMail());
    EXPECT_EQ(client.GetErrorText(), "Cannot download mail with serial 1 from POP3 server");
    // No DELE goes out on a dialogue that is out of step.
    const std::vector<std::string> expected = {"USER user", "PASS secret", "LIST", "RETR 1"};
    EXPECT_EQ(server.Lines(), expected);
  }
}

TEST(TMailQOSClientTest, LineBreaksInTheAccountSendNothing) {
  static const struct {
    const char* address;
    const char* user;
    const char* password;
    const char* error;
  } kCases[] = {
      {"box@test", "us\r\ner", "secret", "Username can not contain CR, LF or NUL"},
      {"box@test", "user", "sec\nret", "Password can not contain CR, LF or NUL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    TPop3Responder server("+OK\r\n", [](const std::string&) {
      return std::vector<std::string>{"+OK\r\n"};
    });
    TMailQOSClient client;
    client.SetAccount(c.address, c.user, c.password);
    client.SetPop3Server("127.0.0.1", server.Port());
    EXPECT_FALSE(client.FetchTestMail());
    EXPECT_EQ(client.GetErrorText(), c.error);
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(server.Accepted());
  }
  TMailQOSClient client;
  client.SetAccount("box@test\r\nRCPT TO:<x@y>", "user", "secret");
  client.SetSmtpServer("127.0.0.1", 1);
  EXPECT_FALSE(client.SendTestMail());
  EXPECT_EQ(client.GetErrorText(), "Mail address can not contain CR, LF or NUL");
}

TEST(TMailQOSClientTest, ComposedMailAndEicarPart) {
  TMailQOSClient client;
  client.ComposeTestMail();
  EXPECT_EQ(client.GetSubject().Str(), "OVT QOS MAILAGENT:" + std::to_string(client.GetStamp()) +
                                           " " + std::to_string(client.GetSendTime()));
  const TMailQOSClient::THeaderScan scan =
      TMailQOSClient::ScanHeaders(Message("Subject: " + client.GetSubject().Str() + "\r\n"));
  EXPECT_TRUE(scan.testMail);
  EXPECT_EQ(scan.stamp, client.GetStamp());
  EXPECT_FALSE(client.HasEicar());
  const uint8_t bytes[] = {1, 2, 3};
  client.AttachEicar(bytes, sizeof(bytes));
  EXPECT_TRUE(client.HasEicar());
  ASSERT_EQ(client.GetParts().GetCount(), 1);
  const TMailPart& part = *client.GetParts()[0];
  EXPECT_EQ(part.GetName(), "eicar.com");
  EXPECT_EQ(part.GetFileName(), "eicar.com");
  EXPECT_EQ(part.GetKind(), TMailPart::kAttachment);
  EXPECT_EQ(part.GetData(), std::vector<uint8_t>({1, 2, 3}));
}

}  // namespace
}  // namespace ov
