// Test helper: a private tinyproxy (an HTTP proxy that adds a Via header) on a free loopback
// port, started by tests/peers/tinyproxy/start.sh and stopped (waited for) when the object
// goes. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TTempDir.h"

namespace ov {

class TTinyproxyPeer {
 public:
  // `scriptDir` holds start.sh and stop.sh. With `basicAuth` ("user:password") the proxy asks
  // for that log-on (407). Check IsRunning (the start script's complaint is in GetStartError
  // when it failed).
  explicit TTinyproxyPeer(const std::string& scriptDir, const std::string& basicAuth = "");
  ~TTinyproxyPeer();
  TTinyproxyPeer(const TTinyproxyPeer&) = delete;
  TTinyproxyPeer& operator=(const TTinyproxyPeer&) = delete;

  bool IsRunning() const { return m_port != 0; }
  const std::string& GetStartError() const { return m_startError; }
  uint16_t GetPort() const { return m_port; }

 private:
  std::string m_scriptDir;
  TTempDir m_dir;
  std::string m_work;
  uint16_t m_port = 0;
  std::string m_startError;
};

}  // namespace ov
