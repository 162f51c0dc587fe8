#include "testing/TSmtpPeer.h"

#include <fstream>

namespace ov {

TSmtpPeer::TSmtpPeer() : TScriptedPeer("exim", "", "") { Start(); }

int TSmtpPeer::CountConnections() const {
  std::ifstream log(GetWorkDir() + "/log/mainlog");
  int count = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find("TCP/IP connection count") != std::string::npos) ++count;
  }
  return count;
}

}  // namespace ov
