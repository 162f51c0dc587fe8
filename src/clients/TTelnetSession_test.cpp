#include "clients/TTelnetSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/TProgramSettings.h"
#include "testing/TScriptServer.h"

namespace ov {
namespace {

using S = TScriptServer;
using namespace std::chrono_literals;

// A session with the manager's default texts.
void DefaultPrompts(TTelnetSession& session) {
  session.SetPrompts("login", "password", ">,$", "exit,quit");
}

TEST(TTelnetSessionTest, ABannerDollarAndARefusedPasswordGiveLoginFailed) {
  S server({S::Send("Welcome to $HOST > here\r\nlogin: "), S::Expect("user\r\n"),
            S::Send("Password: "), S::Expect("secret\r\n"), S::Pause(300ms),
            S::Send("\r\nLogin incorrect\r\n")});
  {
    TTelnetSession session;
    DefaultPrompts(session);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "ls", "user", "secret"),
              ITelnetSession::kLoginFailed);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4s);
  }
  server.Finish();
  EXPECT_EQ(server.Received().find("ls"), std::string::npos);
}

TEST(TTelnetSessionTest, NegotiatesLogsOnInCapitalsAndCollectsTheOutput) {
  S server({S::Send("\xff\xfd\x01\xff\xfd\x18\xff\xfe\x18\xff\xfb\x01\xff\xfb\x03"),
            S::Expect("\xff\xfb\x01\xff\xfc\x18\xff\xfe\x03"),
            // A command cut by the end of a segment.
            S::Send("\xff"), S::Pause(200ms), S::Send("\xfd\x1f"),
            S::Expect("\xff\xfc\x1f"),
            S::Send("Debian host\r\nLOGIN: "), S::Expect("user\r\n"),
            S::Send("Password:"), S::Expect("pw\r\n"),
            S::Send("Last login: today\r\nuser@host:~$ "),
            S::Expect("ls files\r\n"),
            S::Send("ls files\r\na.txt\r\nb\xff\xff.txt\r\nuser@host:~$ rest"),
            S::Expect("exit\r\nquit\r\n")});
  TTelnetSession session;
  DefaultPrompts(session);
  EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "ls files", "user", "pw"),
            ITelnetSession::kOk);
  EXPECT_EQ(session.GetOutput(), "a.txt\r\nb\xff.txt\r\nuser@host:~$\r\n");
  EXPECT_TRUE(server.Finish());
  const std::string received = server.Received();
  EXPECT_EQ(received.substr(received.size() - 12), "exit\r\nquit\r\n");
}

TEST(TTelnetSessionTest, AnEchoNotOnItsOwnLineGivesEmptyOutput) {
  S server({S::Send("login:"), S::Expect("user\r\n"), S::Send("password:"),
            S::Expect("pw\r\n"), S::Send("> "), S::Expect("ls\r\n"),
            S::Send("prompt ls\r\nfile\r\n> "), S::Expect("exit\r\n")});
  TTelnetSession session;
  session.SetPrompts("login", "password", ">", "");
  EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "ls", "user", "pw"), ITelnetSession::kOk);
  EXPECT_EQ(session.GetOutput(), "");
  EXPECT_TRUE(server.Finish());
}

// telnetd sends CR NUL where a CR LF of the terminal falls apart between two of its reads: the
// lines after it still belong to the output.
TEST(TTelnetSessionTest, ABareCrInTheOutputKeepsTheLinesAfterIt) {
  S server({S::Send("login:"), S::Expect("user\r\n"), S::Send("password:"),
            S::Expect("pw\r\n"), S::Send("$ "), S::Expect("ps\r\n"),
            S::Send(std::string("ps\r\nkworker\r\0\nsleep 777\r\n$ ", 27)),
            S::Expect("exit\r\n")});
  TTelnetSession session;
  DefaultPrompts(session);
  EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "ps", "user", "pw"), ITelnetSession::kOk);
  EXPECT_EQ(session.GetOutput(), "kworker\r\nsleep 777\r\n$\r\n");
  EXPECT_TRUE(server.Finish());
}

TEST(TTelnetSessionTest, NoOutputAtAllIsAReceiveError) {
  S server({S::Send("login:"), S::Expect("user\r\n"), S::Send("password:"),
            S::Expect("pw\r\n"), S::Send("$ "), S::Expect("ls\r\n"), S::Expect("exit\r\n")});
  TTelnetSession session;
  DefaultPrompts(session);
  EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "ls", "user", "pw"),
            ITelnetSession::kReceiveFailed);
  EXPECT_TRUE(server.Finish());
}

TEST(TTelnetSessionTest, LineBreaksInTheLogonValuesAreRefusedBeforeConnecting) {
  static const struct {
    std::string user;
    std::string password;
  } kCases[] = {
      {"user\r\nrm -rf x", "pw"},
      {"user", "pw\nid"},
      {std::string("us\0er", 5), "pw"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user + "/" + c.password);
    S server({S::Send("login:")});
    TTelnetSession session;
    DefaultPrompts(session);
    EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "ls", TString(c.user),
                              TString(c.password)),
              ITelnetSession::kLoginFailed);
    EXPECT_FALSE(server.Accepted());
  }
}

TEST(TTelnetSessionTest, ConnectionFailures) {
  uint16_t port = 0;
  ::close(ListenOnLoopback(1, port));
  TTelnetSession session;
  DefaultPrompts(session);
  EXPECT_EQ(session.Execute("127.0.0.1", port, "ls", "user", "pw"), ITelnetSession::kConnectFailed);
  EXPECT_EQ(session.Execute("127.0.0.1", 70000, "ls", "user", "pw"),
            ITelnetSession::kConnectFailed);
}

TEST(TTelnetSessionTest, EmptyExitCommandsSendExit) {
  S server({S::Send("login:"), S::Expect("u\r\n"), S::Send("password:"), S::Expect("p\r\n"),
            S::Send("$ "), S::Expect("id\r\n"), S::Send("id\r\nuid=0\r\n$ "),
            S::Expect("exit\r\n")});
  TTelnetSession session;
  session.SetPrompts(" login , ", "password", ">,$", " ; , ");
  EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "id", "u", "p"), ITelnetSession::kOk);
  EXPECT_EQ(session.GetOutput(), "uid=0\r\n$\r\n");
  EXPECT_TRUE(server.Finish());
}

TEST(TTelnetSessionTest, ThePromptsAndExitCommandsComeFromTheSettings) {
  S server({S::Send("Benutzer:"), S::Expect("u\r\n"), S::Send("Kennwort:"), S::Expect("p\r\n"),
            S::Send("# "), S::Expect("id\r\n"), S::Send("id\r\nuid=0\r\n# "),
            S::Expect("logout\r\n")});
  TProgramSettings settings;
  settings.SetTelnetLoginPrompts("benutzer");
  settings.SetTelnetPasswordPrompts("kennwort");
  settings.SetTelnetCommandPrompts("#");
  settings.SetTelnetExitCommands("logout");
  TTelnetSession session;
  session.SetPrompts(settings);
  EXPECT_EQ(session.Execute("127.0.0.1", server.Port(), "id", "u", "p"), ITelnetSession::kOk);
  EXPECT_EQ(session.GetOutput(), "uid=0\r\n#\r\n");
  EXPECT_TRUE(server.Finish());
}

}  // namespace
}  // namespace ov
