#include "platform/ServiceNotify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

// A datagram receiver like the one systemd listens on; `name` starting with '@' is abstract.
class Receiver {
 public:
  explicit Receiver(const std::string& name) : m_name(name) {
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    if (name[0] == '@') {
      address.sun_path[0] = '\0';
    } else {
      unlink(name.c_str());
      ++length;
    }
    m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    timeval timeout{10, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~Receiver() {
    close(m_fd);
    if (m_name[0] == '/') unlink(m_name.c_str());
  }
  bool Bound() const { return m_bound; }
  std::string Receive() {
    char buffer[512];
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    return n < 0 ? std::string("<nothing>") : std::string(buffer, static_cast<std::size_t>(n));
  }

 private:
  std::string m_name;
  int m_fd = -1;
  bool m_bound = false;
};

TEST(ServiceNotifyTest, SendsTheStateToTheSocketOfTheEnvironment) {
  const std::string pid = std::to_string(getpid());
  static const char* const kPrefixes[] = {"/tmp/ov-notify-", "@ov-notify-"};
  for (const char* prefix : kPrefixes) {
    SCOPED_TRACE(prefix);
    const std::string name = prefix + pid;
    Receiver receiver(name);
    ASSERT_TRUE(receiver.Bound());
    setenv("NOTIFY_SOCKET", name.c_str(), 1);
    bool sent = false;
    EXPECT_FALSE(NotifyServiceManager("READY=1", &sent));
    EXPECT_TRUE(sent);
    EXPECT_EQ(receiver.Receive(), "READY=1");
    EXPECT_FALSE(NotifyServiceManager("STOPPING=1\nEXTEND_TIMEOUT_USEC=65000000"));
    EXPECT_EQ(receiver.Receive(), "STOPPING=1\nEXTEND_TIMEOUT_USEC=65000000");
  }
}

TEST(ServiceNotifyTest, WithoutSocketNothingIsSent) {
  unsetenv("NOTIFY_SOCKET");
  bool sent = true;
  EXPECT_FALSE(NotifyServiceManager("READY=1", &sent));
  EXPECT_FALSE(sent);
}

TEST(ServiceNotifyTest, UnusableSocketIsAnError) {
  static const char* const kSockets[] = {"relative/path", "/tmp/ov-notify-nobody-listens",
                                         "vsock:2:1234"};
  for (const char* socketName : kSockets) {
    SCOPED_TRACE(socketName);
    setenv("NOTIFY_SOCKET", socketName, 1);
    bool sent = true;
    const Error error = NotifyServiceManager("READY=1", &sent);
    EXPECT_TRUE(error);
    EXPECT_FALSE(sent);
    EXPECT_NE(error.Text().find(socketName), std::string::npos) << error.Text();
  }
  unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace ov::platform
