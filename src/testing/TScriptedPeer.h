// Test helper base: a private server started by tests/peers/<name>/start.sh on free loopback
// ports or on socket files only, with its configuration, logs and pid file in a work folder
// of a fresh temporary folder; stop.sh stops it (and is waited for) when the object goes.
// Stop and Start bring it down and back on the same ports and socket files. Tests run as
// root; the scripts never touch the system's own services or configuration. One thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/TTempDir.h"

namespace ov {

class TScriptedPeer {
 public:
  virtual ~TScriptedPeer();
  TScriptedPeer(const TScriptedPeer&) = delete;
  TScriptedPeer& operator=(const TScriptedPeer&) = delete;

  // Starts the server (again, on the ports it had); false when it failed, with the start
  // script's complaint in GetStartError.
  bool Start();
  // Stops the server and waits until it is gone.
  void Stop();
  bool IsRunning() const { return m_running; }
  const std::string& GetStartError() const { return m_startError; }

  // The port the start script recorded under `name` ("ftp", "pop3", ...), 0 when none.
  uint16_t GetPort(const std::string& name) const;
  // The socket file the start script recorded under `name`, empty when none.
  std::string GetSocketFile(const std::string& name) const;
  // The test user the server accepts (empty for servers without log-in).
  const std::string& GetUser() const { return m_user; }
  const std::string& GetPassword() const { return m_password; }
  // The server's work folder (configuration, logs, data).
  const std::string& GetWorkDir() const { return m_work; }

  // The folder of the peer start scripts (tests/peers in the source tree).
  static std::string ScriptsRoot();

 protected:
  // `name` is the folder under tests/peers; start.sh gets the work folder, then
  // startArguments. Derived constructors call Start.
  TScriptedPeer(const std::string& name, const std::string& user, const std::string& password,
                std::vector<std::string> startArguments = {});

 private:
  std::string m_scriptDir;
  TTempDir m_dir;
  std::string m_work;
  std::string m_user;
  std::string m_password;
  std::vector<std::string> m_startArguments;
  std::map<std::string, uint16_t> m_ports;
  std::map<std::string, std::string> m_sockets;
  bool m_running = false;
  std::string m_startError;
};

}  // namespace ov
