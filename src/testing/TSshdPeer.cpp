#include "testing/TSshdPeer.h"

#include <fstream>
#include <sstream>

namespace ov {

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TSshdPeer::TSshdPeer(std::vector<std::string> extraConfigLines, const std::string& user,
                     const std::string& password)
    : TScriptedPeer("sshd", user, password, std::move(extraConfigLines)) {
  Start();
}

std::string TSshdPeer::GetLog() const { return ReadWhole(GetWorkDir() + "/start.log"); }

std::string TSshdPeer::GetHostKeyFile(const std::string& type) const {
  return ReadWhole(GetWorkDir() + "/ssh_host_" + type + "_key.pub");
}

}  // namespace ov
