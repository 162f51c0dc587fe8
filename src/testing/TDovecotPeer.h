// Test helper: a private dovecot with POP3 and IMAP4 on free loopback ports
// (tests/peers/dovecot) and one test user with an empty INBOX. The default password holds
// '"' and '\', which an IMAP client must send as an escaped quoted string. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TScriptedPeer.h"

namespace ov {

class TDovecotPeer : public TScriptedPeer {
 public:
  static constexpr const char* kDefaultPassword = "mail\"Pass\\1";

  // REQUIRES: user and password free of CR, LF and NUL; the user also of ':'.
  explicit TDovecotPeer(const std::string& user = "ovtest",
                        const std::string& password = kDefaultPassword);
  uint16_t GetPop3Port() const { return GetPort("pop3"); }
  uint16_t GetImapPort() const { return GetPort("imap"); }
  // The test user's Maildir (owned by the user dovecot reads mail as); an SMTP peer may
  // deliver into it.
  std::string GetMaildir() const { return GetWorkDir() + "/mail/" + GetUser() + "/Maildir"; }
};

}  // namespace ov
