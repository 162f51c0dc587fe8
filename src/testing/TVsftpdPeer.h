// Test helper: a private vsftpd on a free loopback port (tests/peers/vsftpd). Anonymous
// log-in reads the folder GetAnonymousDir (it holds "welcome.txt"); the test user reads
// GetUserDir (it holds "user.txt"); a wrong password gets "530 Login incorrect.". Active
// (PORT) and passive transfers work on loopback. A writable peer lets the test user store
// files too. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TScriptedPeer.h"

namespace ov {

class TVsftpdPeer : public TScriptedPeer {
 public:
  explicit TVsftpdPeer(const std::string& user = "ovtest",
                       const std::string& password = "ftp-Secret1", bool writable = false);
  uint16_t GetPort() const { return TScriptedPeer::GetPort("ftp"); }
  std::string GetAnonymousDir() const { return GetWorkDir() + "/anon"; }
  std::string GetUserDir() const { return GetWorkDir() + "/home"; }
};

}  // namespace ov
