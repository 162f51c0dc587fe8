// TWinHttpClient: one HTTP or HTTPS request (open a session, connect, send, read the status
// and the body), built on libcurl. The whole exchange (credential probe, redirects) runs
// inside SendRequest (or, with no thread waiting, in the steps of BeginRequest); the body is
// kept until ReadBody hands it over. Bounded in time (connect, silence, optionally the whole
// request) and in body size. One object serves one request at a time, one thread at a time.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/IWinHttpClient.h"
#include "foundation/TString.h"

namespace ov::platform {
class CancelSource;
}

namespace ov {

class TWinHttpClient : public IWinHttpClient {
 public:
  // Verbs of SendRequest (any other value sends a GET).
  static constexpr int kVerbHead = 0;
  static constexpr int kVerbPost = 2;

  // The bounds a new client starts with (those of the version check); the agents set theirs.
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{10000};
  static constexpr std::chrono::milliseconds kDefaultSilenceTimeout{30000};
  static constexpr std::chrono::milliseconds kDefaultTotalTimeout{30000};
  // The body a new client keeps at most; the transfer ends there.
  static constexpr std::size_t kDefaultMaxBodyBytes = 8u << 20;
  // Sends of the credential probe.
  static constexpr int kMaxProbeSends = 7;
  static constexpr long kMaxRedirects = 10;

  TWinHttpClient();
  ~TWinHttpClient() override;
  TWinHttpClient(const TWinHttpClient&) = delete;
  TWinHttpClient& operator=(const TWinHttpClient&) = delete;

  // ---- Settings, before SendRequest ----
  // total 0: no bound on the whole request. A transfer that receives nothing for `silence`
  // fails.
  void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds silence,
                   std::chrono::milliseconds total);
  void SetMaxBodyBytes(std::size_t bytes) { m_maxBodyBytes = bytes; }
  // A PEM file of the authorities that server certificates are checked against; empty: the
  // system's (ca-certificates).
  void SetCaFile(const TString& path) { m_caFile = path; }
  // The folder that holds "certs/<store>" (the program's root folder).
  void SetRootFolder(const TString& folder) { m_rootFolder = folder; }
  void SetBodyCapAndCaFile(std::size_t maxBodyBytes, const TString& caFile) override {
    SetMaxBodyBytes(maxBodyBytes);
    SetCaFile(caFile);
  }
  void SetCertificateStore(const TString& store) { m_certificateStore = store; }
  void SetCertificateSubject(const TString& subject) { m_certificateSubject = subject; }
  // The paths given to SendRequest are already URL-encoded (an action's address whose values
  // were encoded when it was built): their "%XX" escapes go as they are instead of being
  // encoded again; every other byte a URL may not hold is still encoded.
  void SetPathEncoded(bool encoded) { m_pathEncoded = encoded; }
  // Where the client reports what the caller does not see in its result (a body cut short).
  void SetLogger(std::function<void(const TString&)> logger) { m_logger = std::move(logger); }

  // With a proxy host the requests go through "host:port", except to host names without a
  // dot ("<local>"); without one they go directly (the environment's proxy variables do not
  // apply).
  bool Open(const TString& proxyHost, uint32_t proxyPort) override;
  // Keeps the host, port and the credentials (empty user name: none). The host is a name, a
  // dotted address or a bracketed IPv6 address; anything else fails here, so no outside text
  // can change the request's URL.
  bool Connect(const TString& host, uint32_t port, const TString& userName,
               const TString& password) override;
  // Sends the request for the path (a leading "/" is added when missing) over HTTPS when
  // `secure` is set, with `body` as request body when it is not null, and receives the
  // response. With a user name a GET probe first learns the server's authentication scheme.
  // True when a response arrived (whatever its status).
  bool SendRequest(int verb, const TString& path, bool secure, const TString* body);
  // kGet and every other kind but HEAD and POST send a GET over plain HTTP.
  bool SendRequest(int kind, const TString& path) override;
  int GetStatusCode() const override { return m_statusCode; }
  // The same request in steps, for a caller that lets no thread wait for its transfers:
  // BeginRequest (false: failed before any transfer, as SendRequest), then ContinueRequest
  // until it returns false, then EndRequest gives SendRequest's result. ContinueRequest
  // starts the request's next transfer on the shared transfer loop (platform::CurlTransfers)
  // and returns true; `ended` then runs on the loop's thread once it has ended (it should
  // only hand the caller on), and the caller calls ContinueRequest again, from any thread.
  // `stop` (may be null; must outlive the request): its cancel ends a transfer at once.
  bool BeginRequest(int verb, const TString& path, bool secure, const TString* body);
  bool ContinueRequest(const platform::CancelSource* stop, std::function<void()> ended);
  bool EndRequest();

  // The response body's bytes (possibly none, at most the cap); false with "No response from
  // server" when the body could not be received.
  bool ReadBody(std::string& body);
  // The body as text (a string ends at its first zero byte).
  bool ReadResponse(TString& body) override;
  TString GetErrorText() const override { return m_errorText; }
  // Whether the last body reached the cap and the transfer was ended there.
  bool WasBodyCut() const { return m_bodyCut; }

  // Whether the store "certs/<store>" under the root folder (the store reduced to its base
  // name) holds a certificate with its key whose subject contains `subject` (ignoring case):
  // PEM files with certificate and key, or PKCS#12 files without a password.
  static bool FindClientCertificate(const TString& rootFolder, const TString& store,
                                    const TString& subject);

 private:
  struct TExchange;
  struct THop;
  struct TRequest;
  enum class THopEnd : uint8_t { kAnswered, kFailed, kAgain };
  static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* self);
  // The request's next transfer, set up on its handle; null once the request is over. The
  // credential probe's sends come first, then the request and the redirects it follows.
  CURL* NextTransfer();
  // The outcome of the transfer NextTransfer gave.
  void EndTransfer(CURLcode result);
  // One hop of an exchange: its transfer set up (false with the error text when it cannot
  // be), then its outcome: a response, no response (the error text set), or a redirect to
  // follow (the hop now names it).
  bool SetUpTransfer(TExchange& exchange, THop& hop);
  THopEnd EndHop(TExchange& exchange, THop& hop, CURLcode result);
  void SetFailureText(int curlCode, bool connected);

  bool m_opened = false;
  bool m_connected = false;
  TString m_proxy;  // "host:port", empty for none
  TString m_host;
  uint32_t m_port = 0;
  TString m_userName;
  TString m_password;
  TString m_errorText;
  TString m_caFile;
  TString m_rootFolder;
  TString m_certificateStore;
  TString m_certificateSubject;
  std::function<void(const TString&)> m_logger;
  std::chrono::milliseconds m_connectTimeout = kDefaultConnectTimeout;
  std::chrono::milliseconds m_silenceTimeout = kDefaultSilenceTimeout;
  std::chrono::milliseconds m_totalTimeout = kDefaultTotalTimeout;
  std::size_t m_maxBodyBytes = kDefaultMaxBodyBytes;
  // The authentication schemes the probe learned (CURLAUTH_*), 0 for none: the server's from a
  // 401, the proxy's from a 407.
  unsigned long m_authScheme = 0;
  unsigned long m_proxyAuthScheme = 0;
  int m_statusCode = -1;
  bool m_bodyComplete = false;
  bool m_bodyCut = false;
  bool m_keepBody = true;
  bool m_pathEncoded = false;
  // Whether the server of the last https request sent any TLS handshake message or alert.
  bool m_tlsAnswered = false;
  std::string m_body;
  std::unique_ptr<TRequest> m_request;  // the request under way
};

}  // namespace ov
