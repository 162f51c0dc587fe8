// TFtpClient: logs on to an FTP server over libcurl in active mode (the server connects back
// for data, PORT/EPRT), either to ask it for the current directory (PWD) or to store files
// in a directory of the server (CWD, then one STOR per file on the same connection).
// Bounded: the connect time-out given, then kTotalTimeoutMs for each exchange.
// One object serves one log-on on one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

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

  enum class TUploadResult {
    kSent,
    // The log-on worked but the server refused to change to the directory; nothing was sent.
    kInvalidDirectory,
    // Anything else (no connection, log-on refused, a file not stored, aborted); the files
    // after the failing one were not sent. GetErrorText says what.
    kFailed,
  };
  // One file to store: its remote name and its bytes (which must outlive the upload).
  struct TUploadFile {
    TString name;
    const std::vector<uint8_t>* data = nullptr;
  };

  // Log-on and PWD; the directory is kept for GetCurrentDirectory. The user name and the
  // password must not hold CR, LF or NUL (they would end the command line): kFailed.
  TResult Login(const TString& host, uint16_t port, const TString& userName,
                const TString& password, std::chrono::milliseconds connectTimeout);
  // Log-on, a change to `directory` (when not empty) and one upload per file, in order. A
  // remote name is reduced to its base name; names and the directory travel URL-encoded, the
  // user and password only through libcurl's own options. `abort` is asked while a transfer
  // runs; once it answers true the transfer ends at once (kFailed).
  TUploadResult Upload(const TString& host, uint16_t port, const TString& userName,
                       const TString& password, const TString& directory,
                       const std::vector<TUploadFile>& files, const std::function<bool()>& abort,
                       std::chrono::milliseconds connectTimeout);
  TString GetCurrentDirectory() const { return m_directory; }
  TString GetErrorText() const { return m_errorText; }

 private:
  TString m_directory;
  TString m_errorText;
};

}  // namespace ov
