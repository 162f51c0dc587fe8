#include "platform/ServiceNotify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ov::platform {

Error NotifyServiceManager(std::string_view state, bool* sent) {
  if (sent != nullptr) {
    *sent = false;
  }
  const char* env = std::getenv("NOTIFY_SOCKET");
  if (env == nullptr || *env == '\0') {
    return {};
  }
  const std::string path(env);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if ((path[0] != '/' && path[0] != '@') || path.size() >= sizeof address.sun_path) {
    return Error(EAFNOSUPPORT, "sendto " + path + ": unsupported notification socket address");
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (path[0] == '@') {
    address.sun_path[0] = '\0';  // abstract namespace: no terminating zero counted
  } else {
    ++length;
  }

  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Error::FromErrno("socket", path, errno);
  }
  ssize_t rc;
  do {
    rc = sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&address), length);
  } while (rc < 0 && errno == EINTR);
  const int error = errno;
  close(fd);
  if (rc < 0) {
    return Error::FromErrno("sendto", path, error);
  }
  if (sent != nullptr) {
    *sent = true;
  }
  return {};
}

}  // namespace ov::platform
