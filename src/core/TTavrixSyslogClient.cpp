#include "core/TTavrixSyslogClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "platform/Resolver.h"
#include "platform/UdpEndpoint.h"

namespace ov {

namespace {

const char kUnit[] = "TTavrixSyslogClient";

// The first IPv4 address of a host name; throws with the resolver's text when there is none.
platform::SocketAddress ResolveHost(const char* name, uint16_t port, uint32_t line) {
  std::vector<platform::SocketAddress> found;
  if (const platform::Error error =
          platform::Resolve(name, port, platform::AddressFamily::kIPv4,
                            std::chrono::milliseconds::max(), found)) {
    throw TException(TString(std::string(error.Reason())), kUnit, line);
  }
  return found.front();
}

bool HasLetter(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool TTavrixSyslogClient::SendSystemMessage(const char* text) { return Send("14", text); }

bool TTavrixSyslogClient::SendAgentMessage(const char* text) { return Send("11", text); }

bool TTavrixSyslogClient::Send(const char* priority, const char* text) {
  const TString host = GetHost();
  const auto port = static_cast<std::uint16_t>(m_port.load() & 0xFFFF);
  platform::SocketAddress destination;
  in_addr numeric{};
  if (inet_pton(AF_INET, host.CStr(), &numeric) == 1) {
    platform::SocketAddress::Parse(host.Str(), port, destination);
  } else {
    destination = ResolveHost(host.CStr(), port, __LINE__);
  }

  platform::UdpEndpoint endpoint;
  if (const platform::Error error = endpoint.Open(AF_INET)) {
    throw TException(GetLastErrorText(error.Code()), kUnit, __LINE__);
  }
  if (platform::Error error = endpoint.SetBroadcast(true); error ||
      (error = endpoint.Connect(destination))) {
    throw TException(GetLastErrorText(error.Code()), kUnit, __LINE__);
  }

  char buffer[kMaxDatagram + 1];
  const int formatted =
      std::snprintf(buffer, sizeof(buffer), "<%s> %s", priority, text != nullptr ? text : "");
  if (formatted < 0) {
    return false;
  }
  const size_t length = formatted > kMaxDatagram ? kMaxDatagram : static_cast<size_t>(formatted);
  return !endpoint.Send(buffer, length);
}

void TTavrixSyslogClient::SetHost(const TString& host) {
  TString stored = host;
  if (HasLetter(host.CStr())) {
    stored = TString(ResolveHost(host.CStr(), 0, __LINE__).Host());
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
