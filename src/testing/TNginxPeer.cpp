#include "testing/TNginxPeer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "platform/ChildProcess.h"
#include "testing/WaitUntil.h"

namespace ov {

TNginxPeer::TNginxPeer(const std::string& scriptDir, bool web)
    : m_scriptDir(scriptDir), m_work(m_dir.File("work")), m_root(m_dir.File("root")) {
  std::filesystem::create_directories(m_work);
  std::filesystem::create_directories(m_root);
  std::vector<std::string> command = {m_scriptDir + "/start.sh", m_work, m_root};
  if (web) command.push_back("web");
  const platform::Error error = platform::ChildProcess::Run(command);
  if (error) {
    m_startError = error.Text();
    return;
  }
  std::ifstream portFile(m_work + "/port");
  unsigned port = 0;
  if (portFile >> port) m_port = static_cast<uint16_t>(port);
}

TNginxPeer::~TNginxPeer() { Stop(); }

void TNginxPeer::Stop() {
  if (m_stopped) return;
  m_stopped = true;
  (void)platform::ChildProcess::Run({m_scriptDir + "/stop.sh", m_work});
}

std::string TNginxPeer::GetAccessLog(size_t lines) const {
  std::string text;
  WaitUntil(
      [&] {
        text.clear();
        size_t count = 0;
        std::ifstream log(m_work + "/access.log");
        std::string line;
        while (std::getline(log, line)) {
          if (line.find("/nginx-ready") != std::string::npos) continue;
          text += line + "\n";
          ++count;
        }
        return count >= lines;
      },
      std::chrono::milliseconds(10000), std::chrono::milliseconds(10));
  return text;
}

std::string TNginxPeer::GetHookLog(size_t lines) const {
  std::string text;
  WaitUntil(
      [&] {
        text.clear();
        size_t count = 0;
        std::ifstream log(m_work + "/hook.log");
        for (std::string line; std::getline(log, line); ++count) text += line + "\n";
        return count >= lines;
      },
      std::chrono::milliseconds(10000), std::chrono::milliseconds(10));
  return text;
}

void TNginxPeer::PutFile(const std::string& name, const std::string& content) const {
  std::ofstream(m_root + "/" + name, std::ios::binary) << content;
}

void TNginxPeer::RemoveFile(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove(m_root + "/" + name, ignored);
}

std::string TNginxPeer::GetRequests(size_t lines) const {
  std::string requests;
  size_t count = 0;
  WaitUntil(
      [&] {
        requests.clear();
        count = 0;
        std::ifstream log(m_work + "/access.log");
        std::string line;
        while (std::getline(log, line)) {
          const size_t open = line.find('"');
          if (open == std::string::npos) continue;
          const size_t close = line.find('"', open + 1);
          const std::string request = line.substr(open + 1, close - open - 1);
          if (request.find("/nginx-ready") != std::string::npos) continue;
          requests += request + "\n";
          ++count;
        }
        return count >= lines;
      },
      std::chrono::milliseconds(10000), std::chrono::milliseconds(10));
  return requests;
}

uint16_t FindClosedLoopbackPort() {
  // Below the kernel's ephemeral range: a port from that range can be handed to another test's
  // connection or port-0 bind before the caller's server binds it.
  int low = 32768;
  if (std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(range, "%d", &low) != 1) low = 32768;
    std::fclose(range);
  }
  const int first = std::min(10000, low - 1);
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<int> ports(first, low - 1);
  for (int attempt = 0; attempt < 500; ++attempt) {
    const uint16_t port = static_cast<uint16_t>(ports(pick));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    if (free) return port;
  }
  return 0;
}

}  // namespace ov
