// Test helper: a GSM phone simulator of our own (tests/peers/gsm) that answers text-mode AT
// commands on one end of a socat pseudo-terminal pair; the other end (GetDevice) is what the
// server opens as its COM port. It records the command lines and the messages it received.
// Options: a SIM PIN it asks for, a "+CMS ERROR" it answers every message with, or silence.
// One thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "testing/TScriptedPeer.h"

namespace ov {

class TGsmPeer : public TScriptedPeer {
 public:
  struct TOptions {
    // Not empty: the phone reports "+CPIN: SIM PIN" until this PIN was sent.
    std::string pin;
    // Not 0: every message is answered with "+CMS ERROR: <cmsError>".
    int cmsError = 0;
    // Reads and records, never answers.
    bool silent = false;
  };
  struct TMessage {
    std::string number;
    std::string text;
  };

  TGsmPeer();
  explicit TGsmPeer(const TOptions& options);

  // The server's end of the pair, for init.cfg's com1.
  std::string GetDevice() const { return GetSocketFile("com1"); }
  // The command lines received so far (without their CR), in order.
  std::vector<std::string> Commands() const;
  // The messages taken so far (text as received, without the ending Ctrl-Z), in order.
  std::vector<TMessage> Messages() const;
  // Waits until at least `count` messages were taken; false when the time-out passed.
  bool WaitForMessages(size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

 private:
  static std::vector<std::string> StartArguments(const TOptions& options);
  // The log's lines of one kind, their hex fields decoded.
  std::vector<std::vector<std::string>> Records(const std::string& kind) const;
};

}  // namespace ov
