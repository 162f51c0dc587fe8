// A private nginx for the HTTP agent benchmarks (tests/peers/nginx, in a temporary folder of
// its own), serving /page.html: 4 KiB of text holding "all systems nominal" and one link.
// Stopped and its folder removed with the object. One thread.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/IAgentOwner.h"
#include "foundation/TString.h"
#include "platform/ChildProcess.h"

namespace ov {

// The host of the agents tested against the private nginx: the loopback address.
class TLoopbackOwner : public IAgentOwner {
 public:
  TString GetDestinationAddress() const override { return TString("127.0.0.1"); }
};

class TBenchNginx {
 public:
  TBenchNginx() = default;
  TBenchNginx(const TBenchNginx&) = delete;
  TBenchNginx& operator=(const TBenchNginx&) = delete;
  ~TBenchNginx() {
    if (m_folder.empty()) return;
    if (m_port != 0) (void)platform::ChildProcess::Run({Scripts() + "/stop.sh", m_work});
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  // Starts it in a new folder named from `folderTemplate` ("/tmp/name_XXXXXX"); false, with a
  // line on stderr, when it does not start.
  bool Start(std::string folderTemplate) {
    if (::mkdtemp(folderTemplate.data()) == nullptr) return false;
    m_folder = folderTemplate;
    m_work = m_folder + "/work";
    const std::string root = m_folder + "/root";
    std::filesystem::create_directories(m_work);
    std::filesystem::create_directories(root);
    if (platform::Error e = platform::ChildProcess::Run({Scripts() + "/start.sh", m_work, root})) {
      std::fprintf(stderr, "nginx did not start: %s\n", e.Text().c_str());
      return false;
    }
    std::ifstream(m_work + "/port") >> m_port;
    m_page = "<html><head><title>bench</title></head><body>\n";
    while (m_page.size() < 4096) {
      m_page += "<p>Status: all systems nominal. <a href=\"/x.html\">x</a></p>\n";
    }
    m_page += "</body></html>\n";
    std::ofstream(root + "/page.html") << m_page;
    return m_port != 0;
  }

  int Port() const { return m_port; }
  const std::string& Page() const { return m_page; }

  // The requests nginx logged, its readiness probes left out.
  size_t LoggedRequests() const {
    std::ifstream file(m_work + "/access.log");
    size_t lines = 0;
    for (std::string line; std::getline(file, line);) {
      if (line.find("/nginx-ready") == std::string::npos) ++lines;
    }
    return lines;
  }

 private:
  static std::string Scripts() { return std::string(OV_PEERS_DIR) + "/nginx"; }

  std::string m_folder;
  std::string m_work;
  std::string m_page;
  int m_port = 0;
};

}  // namespace ov
