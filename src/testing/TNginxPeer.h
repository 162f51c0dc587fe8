// Test helper: a private nginx on a free loopback port serving the files of a fresh document
// root, started by tests/peers/nginx/start.sh and stopped (waited for) when the object goes.
// Its access log tells which requests reached it. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TTempDir.h"

namespace ov {

class TNginxPeer {
 public:
  // `scriptDir` holds start.sh and stop.sh. Check IsRunning (the start script's complaint is in
  // GetStartError when it failed).
  explicit TNginxPeer(const std::string& scriptDir);
  ~TNginxPeer();
  TNginxPeer(const TNginxPeer&) = delete;
  TNginxPeer& operator=(const TNginxPeer&) = delete;

  bool IsRunning() const { return m_port != 0; }
  const std::string& GetStartError() const { return m_startError; }
  uint16_t GetPort() const { return m_port; }
  // Writes a file (a name without folders) into the document root.
  void PutFile(const std::string& name, const std::string& content) const;
  void RemoveFile(const std::string& name) const;
  // The request lines ("GET /update.vcf HTTP/1.1") the server logged, its own readiness probe
  // left out. nginx logs a request only after it has sent the answer, so a client can read the
  // answer before the line is there: waits (up to 10 s) until at least `lines` are logged.
  std::string GetRequests(size_t lines = 0) const;

 private:
  std::string m_scriptDir;
  TTempDir m_dir;
  std::string m_work;
  std::string m_root;
  uint16_t m_port = 0;
  std::string m_startError;
};

// A loopback TCP port on which nothing listens (it was free a moment ago).
uint16_t FindClosedLoopbackPort();

}  // namespace ov
