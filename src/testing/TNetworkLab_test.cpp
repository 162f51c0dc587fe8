#include "testing/TNetworkLab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "testing/TTempDir.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

constexpr std::chrono::seconds kWait{10};

TEST(TNetworkLabTest, ProgramInAHostAnswersAnotherHost) {
  TTempDir folder;
  const std::string request = folder.File("request");
  std::ofstream(request) << "ping over udp\n";

  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.2", "02:00:5e:10:00:02")) << lab.Error();

  // An echo server on UDP port 7 of the first host; its log goes to its standard output, so
  // the test sees when it listens.
  TNetworkLab::TProgram* echo = lab.StartInHost(
      0, {"socat", "-d", "-d", "-lf", "/dev/stdout", "UDP4-LISTEN:7,bind=10.77.0.1", "PIPE"});
  ASSERT_NE(echo, nullptr) << lab.Error();
  ASSERT_TRUE(WaitUntil([&] { return echo->Output().find("listening on") != std::string::npos; },
                        kWait))
      << echo->Output();

  // The second host sends the file's line and prints what comes back.
  TNetworkLab::TProgram* client =
      lab.StartInHost(1, {"socat", "-t", "30", "OPEN:" + request + "!!STDOUT",
                          "UDP4:10.77.0.1:7,bind=10.77.0.2"});
  ASSERT_NE(client, nullptr) << lab.Error();
  EXPECT_TRUE(WaitUntil([&] { return client->Output() == "ping over udp\n"; }, kWait))
      << client->Output();

  EXPECT_TRUE(client->Stop());
  EXPECT_TRUE(echo->Stop());
  EXPECT_NE(echo->Output().find("10.77.0.2"), std::string::npos) << echo->Output();
  EXPECT_EQ(lab.StartInHost(2, {"true"}), nullptr);
}

}  // namespace
}  // namespace ov
