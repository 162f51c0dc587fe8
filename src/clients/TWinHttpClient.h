// TWinHttpClient: one HTTP or HTTPS request (open a session, connect, send, read the status
// and the body), built on libcurl. The whole exchange runs inside SendRequest; the body is
// kept until ReadBody hands it over. Bounded: 10 s to connect, 30 s for the whole request,
// at most kMaxBodyBytes of body. One object serves one request on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IWinHttpClient.h"
#include "foundation/TString.h"

namespace ov {

class TWinHttpClient : public IWinHttpClient {
 public:
  // Verbs of SendRequest (any other value sends a GET).
  static constexpr int kVerbHead = 0;
  static constexpr int kVerbPost = 2;

  static constexpr long kConnectTimeoutMs = 10000;
  static constexpr long kTotalTimeoutMs = 30000;
  // A longer body ends the transfer; ReadBody then fails.
  static constexpr std::size_t kMaxBodyBytes = 16u << 20;

  TWinHttpClient();
  ~TWinHttpClient() override;
  TWinHttpClient(const TWinHttpClient&) = delete;
  TWinHttpClient& operator=(const TWinHttpClient&) = delete;

  // With a proxy host the request goes through "host:port", except to local addresses;
  // without one it goes directly (proxy variables of the environment are not used).
  bool Open(const TString& proxyHost, uint32_t proxyPort) override;
  // Keeps the host, port and the credentials (empty user name: none). The host is a name, a
  // dotted address or a bracketed IPv6 address; anything else fails here, so no outside text
  // can change the request's URL.
  bool Connect(const TString& host, uint32_t port, const TString& userName,
               const TString& password) override;
  // Sends the request for the path (a leading "/" is added when missing) over HTTPS when
  // `secure` is set, with `body` as request body when it is not null, and receives the
  // response. True when a response arrived (whatever its status).
  bool SendRequest(int verb, const TString& path, bool secure, const TString* body);
  // kGet and every other kind but HEAD and POST send a GET over plain HTTP.
  bool SendRequest(int kind, const TString& path) override;
  int GetStatusCode() const override { return m_statusCode; }
  // The response body's bytes (possibly none); false with "No response from server" when the
  // body could not be received in full.
  bool ReadBody(std::string& body);
  // The body as text (a string ends at its first zero byte).
  bool ReadResponse(TString& body) override;
  TString GetErrorText() const override { return m_errorText; }

 private:
  static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* self);

  bool m_opened = false;
  bool m_connected = false;
  TString m_proxy;  // "host:port", empty for none
  TString m_host;
  uint32_t m_port = 0;
  TString m_userName;
  TString m_password;
  TString m_errorText;
  int m_statusCode = -1;
  bool m_bodyComplete = false;
  bool m_bodyTooLong = false;
  std::string m_body;
};

}  // namespace ov
