#include "platform/SocketWait.h"

#include <poll.h>

#include <cerrno>
#include <climits>

#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

int PollMs(std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0) return 0;
  if (timeout.count() > INT_MAX) return INT_MAX;
  return static_cast<int>(timeout.count());
}

}  // namespace

int PollFd(int fd, short events, std::chrono::milliseconds timeout) {
  const auto deadline = WaitDeadline(timeout);
  for (;;) {
    pollfd entry{fd, events, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int result = ::poll(&entry, 1, PollMs(left));
    if (result >= 0 || errno != EINTR) return result;
  }
}

int ConnectWithin(int fd, const sockaddr* address, socklen_t length,
                  std::chrono::milliseconds timeout) {
  if (::connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  const int ready = PollFd(fd, POLLOUT, timeout);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t size = sizeof(error);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

}  // namespace ov::platform
