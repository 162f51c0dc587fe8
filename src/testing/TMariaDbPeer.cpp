#include "testing/TMariaDbPeer.h"

#include "platform/ChildProcess.h"

namespace ov {

TMariaDbPeer::TMariaDbPeer(const std::string& templateDir)
    : TScriptedPeer("mariadb", "root", "", {templateDir}) {
  Start();
}

platform::Error TMariaDbPeer::Query(const std::string& sql, std::string* rows) const {
  return platform::ChildProcess::Run(
      {"mariadb", "--no-defaults", "--socket=" + GetSocket(), "-uroot", "--batch",
       "--skip-column-names", "--raw", "-e", sql},
      rows);
}

}  // namespace ov
