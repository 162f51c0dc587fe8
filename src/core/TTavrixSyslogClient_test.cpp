#include "core/TTavrixSyslogClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// A UDP listener on a free loopback port; Receive waits at most five seconds for a datagram.
class LoopbackListener {
 public:
  LoopbackListener() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~LoopbackListener() { ::close(m_fd); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t Port() const { return m_port; }

  std::string Receive() {
    pollfd ready{m_fd, POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1) {
      return "<nothing received>";
    }
    char buffer[65536];
    const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
    return n < 0 ? std::string("<receive failed>") : std::string(buffer, static_cast<size_t>(n));
  }

 private:
  int m_fd = -1;
  std::uint16_t m_port = 0;
};

TEST(TTavrixSyslogClientTest, DefaultsAreLocalHostPort514) {
  TTavrixSyslogClient client;
  EXPECT_EQ(client.GetHost(), "localhost");
  EXPECT_EQ(client.GetPort(), 514u);
}

TEST(TTavrixSyslogClientTest, DatagramsCarryPriorityBlankAndText) {
  LoopbackListener listener;
  const std::string longText(5000, 'x');
  static const struct {
    bool agent;
    std::string text;
    std::string expected;
  } kCases[] = {
      {false, "fifteen chars!!", "<14> fifteen chars!!"},
      {true, "web - 10.0.0.1 - Ping : no answer", "<11> web - 10.0.0.1 - Ping : no answer"},
      {false, "", "<14> "},
      {false, longText, "<14> " + longText.substr(0, 4090)},
  };
  for (const char* host : {"localhost", "127.0.0.1"}) {
    TTavrixSyslogClient client;
    client.SetPort(listener.Port());
    if (std::string(host) != "localhost") {
      client.SetHost(host);
    }
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(host) + " " + c.expected.substr(0, 40));
      const bool sent = c.agent ? client.SendAgentMessage(c.text.c_str())
                                : client.SendSystemMessage(c.text.c_str());
      EXPECT_TRUE(sent);
      const std::string datagram = listener.Receive();
      EXPECT_EQ(datagram, c.expected);
      EXPECT_LE(datagram.size(), 4095u);
    }
  }
}

TEST(TTavrixSyslogClientTest, SetHostStoresDottedAddresses) {
  TTavrixSyslogClient client;
  client.SetHost("192.168.1.255");
  EXPECT_EQ(client.GetHost(), "192.168.1.255");
  client.SetHost("localhost");
  EXPECT_EQ(client.GetHost(), "127.0.0.1");
}

TEST(TTavrixSyslogClientTest, UnresolvableNameThrowsAndKeepsPreviousHost) {
  TTavrixSyslogClient client;
  client.SetHost("127.0.0.2");
  // Only w's and digits: still a name, so it is resolved (and here cannot be).
  EXPECT_THROW(client.SetHost("www123.invalid"), TException);
  EXPECT_EQ(client.GetHost(), "127.0.0.2");
}

TEST(TTavrixSyslogClientTest, SettingsSurviveSaveAndLoad) {
  TTempDir dir;
  const std::string path = dir.File("settings.kvd");
  {
    TTavrixSyslogClient client;
    client.SetHost("10.1.2.3");
    client.SetPort(5514);
    TDataFile file;
    file.Create(path.c_str());
    client.SaveSettings(file);
    file.BeginEntry("OTHER");
    file.EndEntry(0, 0);
    file.Close();
  }
  TTavrixSyslogClient loaded;
  TDataFile file;
  file.Open(path.c_str());
  file.GetNext();  // the magic entry
  ASSERT_EQ(file.GetNext(), "SYSLOG_CLIENT");
  loaded.LoadSettings(file);
  EXPECT_EQ(loaded.GetHost(), "10.1.2.3");
  EXPECT_EQ(loaded.GetPort(), 5514u);
  EXPECT_EQ(file.GetNext(), "OTHER");
}

}  // namespace
}  // namespace ov
