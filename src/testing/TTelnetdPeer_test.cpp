#include "testing/TTelnetdPeer.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/TTextClient.h"

namespace ov {
namespace {

// Answers the log-in prompts of the server with the user and the password.
void AnswerLogin(TTextClient& client, const std::string& user, const std::string& password) {
  client.AnswerTelnetOptions();
  ASSERT_TRUE(client.ReadUntil("login: ")) << client.Received();
  client.Send(user + "\r\n");
  ASSERT_TRUE(client.ReadUntil("Password: ")) << client.Received();
  client.Send(password + "\r\n");
}

TEST(TTelnetdPeerTest, LogsInTheUserAndRunsACommand) {
  TTelnetdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  TTextClient client(peer.GetPort());
  ASSERT_NO_FATAL_FAILURE(AnswerLogin(client, peer.GetUser(), peer.GetPassword()));
  ASSERT_TRUE(client.ReadUntil("$ ", std::chrono::seconds(15))) << client.Received();
  client.Send("echo sum-$((40+2))\r\n");
  EXPECT_TRUE(client.ReadUntil("sum-42")) << client.Received();
}

TEST(TTelnetdPeerTest, RefusesAWrongPassword) {
  TTelnetdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  TTextClient client(peer.GetPort());
  ASSERT_NO_FATAL_FAILURE(AnswerLogin(client, peer.GetUser(), "wrong"));
  EXPECT_TRUE(client.ReadUntil("Login incorrect", std::chrono::seconds(15))) << client.Received();
}

}  // namespace
}  // namespace ov
