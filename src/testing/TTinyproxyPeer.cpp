#include "testing/TTinyproxyPeer.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ChildProcess.h"

namespace ov {

TTinyproxyPeer::TTinyproxyPeer(const std::string& scriptDir, const std::string& basicAuth)
    : m_scriptDir(scriptDir), m_work(m_dir.File("work")) {
  std::filesystem::create_directories(m_work);
  std::vector<std::string> start = {m_scriptDir + "/start.sh", m_work};
  if (!basicAuth.empty()) start.push_back(basicAuth);
  const platform::Error error = platform::ChildProcess::Run(start);
  if (error) {
    m_startError = error.Text();
    return;
  }
  std::ifstream portFile(m_work + "/port");
  unsigned port = 0;
  if (portFile >> port) m_port = static_cast<uint16_t>(port);
}

TTinyproxyPeer::~TTinyproxyPeer() {
  (void)platform::ChildProcess::Run({m_scriptDir + "/stop.sh", m_work});
}

}  // namespace ov
