// Test helper: a private OpenSSH server on a free loopback port (tests/peers/sshd): ed25519,
// ECDSA, RSA and DSA host keys (made once for the build's tests, copied into its work folder),
// its own sshd_config (plus the extra lines a test passes), and one test user with a password
// (shell bash, home in the work folder) from a private account database. sshd's log (-e) goes
// to GetLog. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/TScriptedPeer.h"

namespace ov {

class TSshdPeer : public TScriptedPeer {
 public:
  // REQUIRES: user and password free of CR, LF, NUL and ':'; config lines free of CR and LF.
  explicit TSshdPeer(std::vector<std::string> extraConfigLines = {},
                     const std::string& user = "ovtest",
                     const std::string& password = "ssh-Secret1");
  // Host keys of its own rather than the copies the build's other servers share: a server
  // that must look like another host.
  struct TOwnHostKeys {};
  explicit TSshdPeer(TOwnHostKeys);
  uint16_t GetPort() const { return TScriptedPeer::GetPort("ssh"); }
  // New host keys of its own from the next Start on: the server looks replaced.
  // REQUIRES: stopped.
  void ReplaceHostKeys();
  // What sshd has logged so far.
  std::string GetLog() const;
  // The public host key file of a type ("ed25519", "ecdsa", "rsa", "dsa"): "<type> <base64> <comment>".
  std::string GetHostKeyFile(const std::string& type) const;
};

}  // namespace ov
