#include "platform/SocketWait.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "testing/LoopbackSockets.h"
#include "testing/TNginxPeer.h"

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

TEST(SocketWaitTest, ConnectWithinGivesZeroOrTheErrorNumber) {
  uint16_t open = 0;
  const int listener = ListenOnLoopback(5, open);
  ASSERT_GE(listener, 0);
  static const struct {
    const char* what;
    uint16_t port;
    int error;
  } kCases[] = {{"listening", open, 0}, {"closed", FindClosedLoopbackPort(), ECONNREFUSED}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    const sockaddr_in address = Loopback(c.port);
    EXPECT_EQ(ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address),
                            milliseconds(2000)),
              c.error);
    ::close(fd);
  }
  ::close(listener);
}

TEST(SocketWaitTest, PollFdWaitsForDataAndTimesOut) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  EXPECT_EQ(PollFd(pair[0], POLLIN, milliseconds(20)), 0);
  EXPECT_EQ(PollFd(pair[0], POLLIN, milliseconds(-5)), 0);
  ASSERT_EQ(::send(pair[1], "x", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(PollFd(pair[0], POLLIN, milliseconds(2000)), 1);
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace ov::platform
