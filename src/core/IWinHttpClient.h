// One HTTP or HTTPS request as the version check makes it: open a session (optionally through
// a proxy), connect, send a GET, read the status and the body. Made on demand through the
// manager's factory and owned by the caller; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class IWinHttpClient {
 public:
  // Request kinds of SendRequest.
  static constexpr int kGet = 1;

  virtual ~IWinHttpClient() = default;

  // The init.cfg bounds that hold for every caller of the client: the bytes of a body that are
  // kept, and the file of the authorities that HTTPS servers are checked against (empty: the
  // system's). Before SendRequest.
  virtual void SetBodyCapAndCaFile(std::size_t maxBodyBytes, const TString& caFile) = 0;

  // Opens a session with the product name as user agent, through the proxy "host:port"
  // (bypassed for local addresses) when proxyHost is not empty.
  virtual bool Open(const TString& proxyHost, uint32_t proxyPort) = 0;
  virtual bool Connect(const TString& host, uint32_t port, const TString& userName,
                       const TString& password) = 0;
  // kGet sends a GET for the path and receives the response.
  virtual bool SendRequest(int kind, const TString& path) = 0;
  // The numeric status of the response, -1 on failure.
  virtual int GetStatusCode() const = 0;
  // Reads the whole response body (bytes, not necessarily text); false with the error text
  // "No response from server" when no data can be read.
  virtual bool ReadResponse(TString& body) = 0;
  virtual TString GetErrorText() const = 0;
};

}  // namespace ov
