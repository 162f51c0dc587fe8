// Test helper: a private MariaDB server on a Unix socket of a fresh folder (no TCP port),
// started by tests/peers/mariadb/start.sh and stopped (waited for) when the object goes. The
// system tables are made once per build in `templateDir` and copied for each server, so a
// start takes about a second. Statements run as the database's root through its command-line
// client. One thread.
#pragma once

#include <string>

#include "platform/Error.h"
#include "testing/TScriptedPeer.h"

namespace ov {

class TMariaDbPeer : public TScriptedPeer {
 public:
  // Check IsRunning (the start script's complaint is in GetStartError when it failed).
  explicit TMariaDbPeer(const std::string& templateDir);

  // The server's socket file.
  std::string GetSocket() const { return GetSocketFile("mysql"); }
  // Runs statements as root; the rows come back one a line, columns separated by tabs.
  platform::Error Query(const std::string& sql, std::string* rows = nullptr) const;
};

}  // namespace ov
