// TFtpClient: logs on to an FTP server and asks it for the current directory (PWD), over
// libcurl in active mode (the server connects back for data, PORT/EPRT). No file is moved:
// the log-on and the directory query are the whole conversation, ended with QUIT.
// Bounded: the connect time-out given, then kTotalTimeoutMs for the whole exchange.
// One object serves one log-on on one thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class TFtpClient {
 public:
  enum class TResult {
    kOk,
    // The server refused the user name or the password (reply 530).
    kLoginDenied,
    // No connection was made (name, refused, time-out) or the host text is no host.
    kConnectFailed,
    // Anything else; GetErrorText says what.
    kFailed,
  };
  static constexpr long kTotalTimeoutMs = 60000;

  // Log-on and PWD; the directory is kept for GetCurrentDirectory. The user name and the
  // password must not hold CR, LF or NUL (they would end the command line): kFailed.
  TResult Login(const TString& host, uint16_t port, const TString& userName,
                const TString& password, std::chrono::milliseconds connectTimeout);
  TString GetCurrentDirectory() const { return m_directory; }
  TString GetErrorText() const { return m_errorText; }

 private:
  TString m_directory;
  TString m_errorText;
};

}  // namespace ov
