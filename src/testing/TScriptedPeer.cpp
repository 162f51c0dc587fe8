#include "testing/TScriptedPeer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"

namespace ov {

TScriptedPeer::TScriptedPeer(const std::string& name, const std::string& user,
                             const std::string& password, std::vector<std::string> startArguments)
    : m_scriptDir(ScriptsRoot() + "/" + name),
      m_work(m_dir.File("work")),
      m_user(user),
      m_password(password),
      m_startArguments(std::move(startArguments)) {
  std::filesystem::create_directories(m_work);
  // Handed to the scripts in files: a password may hold any byte but CR, LF and NUL.
  std::ofstream(m_work + "/user", std::ios::binary) << m_user;
  std::ofstream(m_work + "/password", std::ios::binary) << m_password;
  // Where a start script keeps what is costly to make and the same for every server of the
  // build (sshd's host keys).
  std::ofstream(m_work + "/cache", std::ios::binary) << OV_PEER_CACHE_DIR;
}

TScriptedPeer::~TScriptedPeer() { Stop(); }

std::string TScriptedPeer::ScriptsRoot() { return OV_PEERS_DIR; }

bool TScriptedPeer::Start() {
  if (m_running) return true;
  std::vector<std::string> command = {m_scriptDir + "/start.sh", m_work};
  command.insert(command.end(), m_startArguments.begin(), m_startArguments.end());
  const platform::Error error = platform::ChildProcess::Run(command);
  if (error) {
    m_startError = error.Text();
    return false;
  }
  m_ports.clear();
  std::ifstream portFile(m_work + "/port");
  std::string name;
  unsigned port = 0;
  while (portFile >> name >> port) m_ports[name] = static_cast<uint16_t>(port);
  // Servers without a port record their socket files ("<name> <path>" a line).
  m_sockets.clear();
  std::ifstream socketFile(m_work + "/socket");
  std::string path;
  while (socketFile >> name && std::getline(socketFile >> std::ws, path)) m_sockets[name] = path;
  m_running = !m_ports.empty() || !m_sockets.empty();
  if (!m_running) m_startError = "the start script recorded no port and no socket file";
  return m_running;
}

void TScriptedPeer::Stop() {
  (void)platform::ChildProcess::Run({m_scriptDir + "/stop.sh", m_work});
  m_running = false;
}

std::string TScriptedPeer::GetSocketFile(const std::string& name) const {
  const auto found = m_sockets.find(name);
  return found == m_sockets.end() ? std::string() : found->second;
}

uint16_t TScriptedPeer::GetPort(const std::string& name) const {
  const auto found = m_ports.find(name);
  return found == m_ports.end() ? 0 : found->second;
}

}  // namespace ov
