// Test helper: a private exim SMTP daemon (tests/peers/exim) that greets with
// "220 peer.orvanta.test ESMTP ...", accepts mail for anyone and by default only queues it.
// On request it delivers every message to a Maildir in its work folder (each recipient its
// own copy), listens on a given port (25 included), and runs inside a given named network
// namespace (a TNetworkLab host's), listening on every address there, and refuses chosen
// recipients or the null sender. One thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/TScriptedPeer.h"

namespace ov {

class TSmtpPeer : public TScriptedPeer {
 public:
  struct TOptions {
    bool maildir = false;
    // Not empty: delivers into this existing Maildir (another peer's mailbox, say dovecot's)
    // as the folder's owner, in place of its own.
    std::string maildirFolder;
    // 0: a free loopback port.
    uint16_t port = 0;
    // Empty: this network namespace.
    std::string netns;
    // Recipients refused at RCPT TO, and whether an empty MAIL FROM is refused.
    std::vector<std::string> refusedRecipients;
    bool refuseNullSender = false;

    static TOptions Maildir() {
      TOptions options;
      options.maildir = true;
      return options;
    }
  };

  TSmtpPeer();
  explicit TSmtpPeer(const TOptions& options);
  uint16_t GetPort() const { return TScriptedPeer::GetPort("smtp"); }
  // The connections the server has accepted so far (counted in its main log), across stops
  // and starts; the start script's readiness probe is one of them.
  int CountConnections() const;
  // The Maildir messages delivered so far and not yet taken out, whole, oldest first.
  std::vector<std::string> DeliveredMails() const;
  // Waits until at least `count` messages were delivered; false when the time-out passed.
  bool WaitForMails(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

 private:
  static std::vector<std::string> StartArguments(const TOptions& options);

  std::string m_maildir;
};

}  // namespace ov
