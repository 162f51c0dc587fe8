#include "testing/TSlapdPeer.h"

#include <fstream>
#include <sstream>

namespace ov {

TSlapdPeer::TSlapdPeer(const std::string& user, const std::string& password)
    : TScriptedPeer("slapd", user, password) {
  Start();
}

std::string TSlapdPeer::GetLog() const {
  std::ifstream file(GetWorkDir() + "/slapd.log", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace ov
