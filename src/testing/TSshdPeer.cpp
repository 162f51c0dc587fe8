#include "testing/TSshdPeer.h"

#include <filesystem>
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

TSshdPeer::TSshdPeer(TOwnHostKeys) : TScriptedPeer("sshd", "ovtest", "ssh-Secret1") {
  std::ofstream(GetWorkDir() + "/own-host-keys");
  Start();
}

void TSshdPeer::ReplaceHostKeys() {
  std::ofstream(GetWorkDir() + "/own-host-keys");
  for (const char* type : {"ed25519", "ecdsa", "rsa", "dsa"}) {
    const std::string key = GetWorkDir() + "/ssh_host_" + type + "_key";
    std::filesystem::remove(key);
    std::filesystem::remove(key + ".pub");
  }
}

std::string TSshdPeer::GetLog() const { return ReadWhole(GetWorkDir() + "/start.log"); }

std::string TSshdPeer::GetHostKeyFile(const std::string& type) const {
  return ReadWhole(GetWorkDir() + "/ssh_host_" + type + "_key.pub");
}

}  // namespace ov
