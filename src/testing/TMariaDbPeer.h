// Test helper: a private MariaDB server on a Unix socket of a fresh folder (no TCP port),
// started by tests/peers/mariadb/start.sh and stopped (waited for) when the object goes. The
// system tables are made once per build in `templateDir` and copied for each server, so a
// start takes about a second. Statements run as the database's root through its command-line
// client. One thread.
#pragma once

#include <string>

#include "platform/Error.h"
#include "testing/TTempDir.h"

namespace ov {

class TMariaDbPeer {
 public:
  // `scriptDir` holds start.sh and stop.sh. Check IsRunning (the start script's complaint is in
  // GetStartError when it failed).
  TMariaDbPeer(const std::string& scriptDir, const std::string& templateDir);
  ~TMariaDbPeer();
  TMariaDbPeer(const TMariaDbPeer&) = delete;
  TMariaDbPeer& operator=(const TMariaDbPeer&) = delete;

  bool IsRunning() const { return m_running; }
  const std::string& GetStartError() const { return m_startError; }
  const std::string& GetSocket() const { return m_socket; }
  // Runs statements as root; the rows come back one a line, columns separated by tabs.
  platform::Error Query(const std::string& sql, std::string* rows = nullptr) const;

 private:
  std::string m_scriptDir;
  TTempDir m_dir;
  std::string m_work;
  std::string m_socket;
  bool m_running = false;
  std::string m_startError;
};

}  // namespace ov
