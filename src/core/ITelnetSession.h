// One Telnet session as the agents' Telnet log-in uses it: connect, log in, run one command,
// send the exit commands, close. Made on demand through the manager's factory and owned by
// the caller; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class TProgramSettings;

class ITelnetSession {
 public:
  // Results of Execute.
  static constexpr int kOk = 0;
  static constexpr int kSocketFailed = 1;
  static constexpr int kConnectFailed = 2;
  static constexpr int kLoginFailed = 3;
  static constexpr int kReceiveFailed = 4;

  virtual ~ITelnetSession() = default;

  // Fills the login, password and command prompt lists from the comma-separated prompt
  // settings and takes the exit commands.
  virtual void SetPrompts(const TProgramSettings& settings) = 0;
  virtual int Execute(const TString& host, uint32_t port, const TString& command,
                      const TString& userName, const TString& password) = 0;
  // The text of the last command.
  virtual TString GetOutput() const = 0;
};

}  // namespace ov
