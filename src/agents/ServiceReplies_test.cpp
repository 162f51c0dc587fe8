#include "agents/ServiceReplies.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov {
namespace {

using namespace std::string_view_literals;

TEST(ServiceRepliesTest, Greetings) {
  static const struct {
    std::string_view text;
    bool ready;       // FTP, SMTP
    bool pop3;
    bool pop3AnyCase;
    bool imap;
  } kCases[] = {
      {"220 (vsFTPd 3.0.3)\r\n", true, false, false, false},
      {"220-Welcome\r\n220 ready\r\n", true, false, false, false},
      {"220 mail.example.org ESMTP Postfix (Debian/GNU)\r\n", true, false, false, false},
      {"421 Service not available\r\n", false, false, false, false},
      // A refusal that mentions the code is still a refusal.
      {"554 5.7.1 Service unavailable; Client host [10.1.2.220] blocked\r\n", false, false,
       false, false},
      {"421 ftp220.example Too many users\r\n", false, false, false, false},
      {"-ERR busy, try +OK later\r\n", false, false, false, false},
      {"* BYE busy, * OK later\r\n", false, false, false, false},
      {"+OK Dovecot (Debian) ready.\r\n", false, true, true, false},
      {"+ok lower case\r\n", false, false, true, false},
      {"-ERR [AUTH] denied\r\n", false, false, false, false},
      {"* OK [CAPABILITY IMAP4rev1] Dovecot ready.\r\n", false, false, false, true},
      {"* ok lower case\r\n", false, false, false, true},
      {"* BYE shutting down\r\n", false, false, false, false},
      {"", false, false, false, false},
      // The status stands at the start of the reply, nowhere else.
      {"\0junk 220"sv, false, false, false, false},
      {"\0\0* OK"sv, false, false, false, false},
      {"+O\0K"sv, false, false, false, false},
      {"junk\r\n+OK ready\r\n", false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(IsReadyGreeting(c.text), c.ready);
    EXPECT_EQ(IsPop3Greeting(c.text), c.pop3);
    EXPECT_EQ(IsPop3CommandOk(c.text), c.pop3AnyCase);
    EXPECT_EQ(IsImapGreeting(c.text), c.imap);
  }
}

TEST(ServiceRepliesTest, CompleteLinesAndTaggedStatus) {
  static const struct {
    std::string_view text;
    std::string_view prefix;
    bool line;   // a complete line begins with prefix
    bool a1Ok;   // a line (the last may be open) begins with "a1 OK"
  } kCases[] = {
      {"* CAPABILITY IMAP4rev1\r\na1 OK Logged in\r\n", "a1 ", true, true},
      {"a1 ok done", "a1 ", false, true},
      {"a1 NO [AUTHENTICATIONFAILED] failed\r\n", "a1 ", true, false},
      {"a1 BAD\r\nxa1 OK\r\n", "A1 ", true, false},
      {"* OK ready", "* ", false, false},
      {"\n", "", true, false},
      {"", "", false, false},
      {"a1", "a1 ", false, false},
      {"a1 O", "a1", false, false},
      {"\0a1 OK\n"sv, "a1", false, false},
      {"x\n\na1 OK"sv, "", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(HasCompleteLineStartingWith(c.text, c.prefix), c.line);
    EXPECT_EQ(HasImapTaggedOk(c.text, "a1"), c.a1Ok);
  }
}

TEST(ServiceRepliesTest, NewsGreetings) {
  static const struct {
    std::string_view text;
    bool news;
  } kCases[] = {
      {"200 news.example.org InterNetNews NNRP server INN 2.7.1 ready (posting ok)\r\n", true},
      {"201 news.example.org ready (no posting)\r\n", false},
      // The code counts only at the start of the reply's last line.
      {"201 server 2001 ready\r\n", false},
      {"2001 ready\r\n", false},
      {"200-news.example.org\r\n200 ready\r\n", true},
      {"20", false},
      {"400 service temporarily unavailable\r\n", false},
      {"\0\0" "200"sv, false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(IsNewsGreeting(c.text), c.news);
  }
}

// Multi-line replies of the three-digit-code protocols: read on until the last line is
// complete, then judged by that line alone.
TEST(ServiceRepliesTest, CodeRepliesAreJudgedByTheirLastLine) {
  static const struct {
    std::string_view text;
    bool complete;  // the last line has come with its LF
    bool ready;     // 220 on the last line
  } kCases[] = {
      {"220 mail.example.org ESMTP\r\n", true, true},
      {"220\r\n", true, true},
      {"220", false, true},
      {"220 ready", false, true},
      {"22", false, false},
      {"", false, false},
      {"220-mail.example.org ESMTP\r\n220-8BITMIME\r\n220 ready\r\n", true, true},
      // An opened reply lacks its last line: not complete, and no verdict on the opening.
      {"220-mail.example.org ESMTP\r\n", false, false},
      {"220-mail.example.org ESMTP\r\n220-8BITMIME\r\n", false, false},
      {"220-first\r\n220 la", false, true},
      // FTP: the lines between are free text, even when they start with digits.
      {"220-Welcome\r\n 421 not the end\r\n421 not either\r\n220 ready\r\n", true, true},
      {"220-hello\r\n554 go away\r\n", false, false},
      {"554-no\r\n554 220 ready\r\n", true, false},
      // The code with a blank or the line's end only.
      {"2200 ready\r\n", true, false},
      {"220x ready\r\n", true, false},
      {"220\tready\r\n", true, false},
      {"\r\n220 ready\r\n", true, false},
      {"220 ready\n", true, true},
      // What follows the last line is not read as part of it.
      {"220 ready\r\n554 bye\r\n", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(HasCompleteCodeReply(c.text), c.complete);
    EXPECT_EQ(IsReadyGreeting(c.text), c.ready);
    EXPECT_EQ(IsCodeReply(c.text, "220"), c.ready);
  }
}

}  // namespace
TEST(ServiceRepliesTest, Pop3MultiLineEnd) {
  static const struct {
    const char* reply;
    size_t end;
  } kCases[] = {
      {"+OK 2 messages\r\n1 10\r\n2 20\r\n.\r\n", 31},
      {"+OK\r\n.\r\n", 8},
      {"+OK\n.\n", 6},
      // A dot-stuffed line is message text, not the end.
      {"+OK\r\n..\r\n", std::string_view::npos},
      {"+OK\r\n..\r\n.\r\n", 12},
      // The status line never ends the reply, nor does an open last line.
      {".\r\n", std::string_view::npos},
      {"+OK\r\n.", std::string_view::npos},
      {"", std::string_view::npos},
      // What follows the terminating line belongs to the next reply.
      {"+OK\r\n.\r\n+OK bye\r\n", 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(FindPop3MultiLineEnd(c.reply), c.end);
  }
}

}  // namespace ov
