#include "testing/TTelnetdPeer.h"

#include <gtest/gtest.h>

#include "testing/TTextClient.h"

namespace ov {
namespace {

TEST(TTelnetdPeerTest, LogsInTheUserAndRunsACommand) {
  TTelnetdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  TTextClient client(peer.GetPort());
  client.AnswerTelnetOptions();
  ASSERT_TRUE(client.ReadUntil("login: ")) << client.Received();
  client.Send(peer.GetUser() + "\r\n");
  ASSERT_TRUE(client.ReadUntil("Password: ")) << client.Received();
  client.Send(peer.GetPassword() + "\r\n");
  ASSERT_TRUE(client.ReadUntil("$ ", std::chrono::seconds(15))) << client.Received();
  client.Send("echo sum-$((40+2))\r\n");
  EXPECT_TRUE(client.ReadUntil("sum-42")) << client.Received();
}

TEST(TTelnetdPeerTest, RefusesAWrongPassword) {
  TTelnetdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  TTextClient client(peer.GetPort());
  client.AnswerTelnetOptions();
  ASSERT_TRUE(client.ReadUntil("login: ")) << client.Received();
  client.Send(peer.GetUser() + "\r\n");
  ASSERT_TRUE(client.ReadUntil("Password: ")) << client.Received();
  client.Send("wrong\r\n");
  EXPECT_TRUE(client.ReadUntil("Login incorrect", std::chrono::seconds(15))) << client.Received();
}

}  // namespace
}  // namespace ov
