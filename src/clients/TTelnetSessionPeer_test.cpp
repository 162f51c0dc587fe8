// The Telnet session against a real telnetd (inetutils, /bin/login, bash) with the
// manager's default prompts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "clients/TTelnetSession.h"
#include "testing/TTelnetdPeer.h"

namespace ov {
namespace {

class TTelnetSessionPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_peer.IsRunning()) << m_peer.GetStartError(); }

  static void DefaultPrompts(TTelnetSession& session) {
    session.SetPrompts("login", "password", ">,$", "exit,quit");
  }

  TTelnetdPeer m_peer;
};

TEST_F(TTelnetSessionPeerTest, LogsOnAndListsAFolder) {
  const std::string folder = m_peer.GetWorkDir() + "/home/files";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/alpha.txt") << "a";
  std::ofstream(folder + "/beta.txt") << "b";

  TTelnetSession session;
  DefaultPrompts(session);
  ASSERT_EQ(session.Execute("127.0.0.1", m_peer.GetPort(), "ls -1 files",
                            TString(m_peer.GetUser()), TString(m_peer.GetPassword())),
            ITelnetSession::kOk);
  const std::string output = session.GetOutput().Str();
  // The two names, then the line of the prompt that ended the reading.
  EXPECT_EQ(output.rfind("alpha.txt\r\nbeta.txt\r\n", 0), 0u) << output;
  EXPECT_EQ(output.substr(output.size() - 3), "$\r\n") << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3) << output;
}

TEST_F(TTelnetSessionPeerTest, AWrongPasswordIsLoginFailed) {
  TTelnetSession session;
  DefaultPrompts(session);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(session.Execute("127.0.0.1", m_peer.GetPort(), "ls", TString(m_peer.GetUser()),
                            "wrong"),
            ITelnetSession::kLoginFailed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, TTelnetSession::kSilenceWindow);
}

}  // namespace
}  // namespace ov
