#include "testing/TMariaDbPeer.h"

#include "platform/ChildProcess.h"

namespace ov {

TMariaDbPeer::TMariaDbPeer(const std::string& scriptDir, const std::string& templateDir)
    : m_scriptDir(scriptDir), m_work(m_dir.File("work")), m_socket(m_work + "/mysqld.sock") {
  const platform::Error error =
      platform::ChildProcess::Run({m_scriptDir + "/start.sh", m_work, templateDir});
  if (error) {
    m_startError = error.Text();
    return;
  }
  m_running = true;
}

TMariaDbPeer::~TMariaDbPeer() {
  (void)platform::ChildProcess::Run({m_scriptDir + "/stop.sh", m_work});
}

platform::Error TMariaDbPeer::Query(const std::string& sql, std::string* rows) const {
  return platform::ChildProcess::Run(
      {"mariadb", "--no-defaults", "--socket=" + m_socket, "-uroot", "--batch",
       "--skip-column-names", "--raw", "-e", sql},
      rows);
}

}  // namespace ov
