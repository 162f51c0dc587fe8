#include "core/TTavrixSyslogClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/ErrorText.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"

namespace ov {

namespace {

const char kUnit[] = "TTavrixSyslogClient";

// The first IPv4 address of a host name; throws with the resolver's text when there is none.
in_addr ResolveHost(const char* name, uint32_t line) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  const int rc = getaddrinfo(name, nullptr, &hints, &result);
  if (rc != 0 || result == nullptr) {
    TString text = rc == EAI_SYSTEM ? GetSocketErrorText() : TString(gai_strerror(rc));
    throw TException(text, kUnit, line);
  }
  const in_addr address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return address;
}

bool HasLetter(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
      return true;
    }
  }
  return false;
}

// Closes the socket when the send is done, whichever way it ends.
class SocketCloser {
 public:
  explicit SocketCloser(int fd) : m_fd(fd) {}
  ~SocketCloser() { ::close(m_fd); }
  SocketCloser(const SocketCloser&) = delete;
  SocketCloser& operator=(const SocketCloser&) = delete;

 private:
  int m_fd;
};

}  // namespace

bool TTavrixSyslogClient::SendSystemMessage(const char* text) { return Send("14", text); }

bool TTavrixSyslogClient::SendAgentMessage(const char* text) { return Send("11", text); }

bool TTavrixSyslogClient::Send(const char* priority, const char* text) {
  const TString host = GetHost();
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(static_cast<std::uint16_t>(m_port.load() & 0xFFFF));
  if (inet_pton(AF_INET, host.CStr(), &destination.sin_addr) != 1) {
    destination.sin_addr = ResolveHost(host.CStr(), __LINE__);
  }

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    throw TException(GetSocketErrorText(), kUnit, __LINE__);
  }
  SocketCloser closer(fd);
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) != 0) {
    throw TException(GetSocketErrorText(), kUnit, __LINE__);
  }

  char buffer[kMaxDatagram + 1];
  const int formatted =
      std::snprintf(buffer, sizeof(buffer), "<%s> %s", priority, text != nullptr ? text : "");
  if (formatted < 0) {
    return false;
  }
  const size_t length = formatted > kMaxDatagram ? kMaxDatagram : static_cast<size_t>(formatted);
  return ::send(fd, buffer, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

void TTavrixSyslogClient::SetHost(const TString& host) {
  TString stored = host;
  if (HasLetter(host.CStr())) {
    const in_addr address = ResolveHost(host.CStr(), __LINE__);
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, dotted, sizeof(dotted));
    stored = dotted;
  }
  std::lock_guard<std::mutex> guard(m_hostMutex);
  m_host = stored;
}

TString TTavrixSyslogClient::GetHost() const {
  std::lock_guard<std::mutex> guard(m_hostMutex);
  return m_host;
}

void TTavrixSyslogClient::SaveSettings(TDataFile& file) const {
  file.BeginEntry("SYSLOG_CLIENT");
  file.EndEntry(0, 0);
  file.BeginSubDir();
  file.BeginEntry("TAVRIX_IP");
  file.GetFile()->WriteString(GetHost());
  file.EndEntry(0, 0);
  file.BeginEntry("TAVRIX_PORT");
  const std::uint32_t port = m_port.load();
  file.GetFile()->WriteLong(&port);
  file.EndEntry(0, 0);
  file.EndSubDir();
}

void TTavrixSyslogClient::LoadSettings(TDataFile& file) {
  if (!file.GetSubDir()) {
    return;
  }
  for (TString name = file.GetNext(); name != ""; name = file.GetNext()) {
    if (name == "TAVRIX_PORT") {
      std::uint32_t port = 0;
      file.GetFile()->ReadLong(&port);
      m_port = port;
    } else if (name == "TAVRIX_IP") {
      TString host;
      file.GetFile()->ReadString(&host);
      std::lock_guard<std::mutex> guard(m_hostMutex);
      m_host = host;
    }
  }
  file.GetParent();
}

}  // namespace ov
