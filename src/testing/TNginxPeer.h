// Test helper: a private nginx on a free loopback port serving the files of a fresh document
// root, started by tests/peers/nginx/start.sh and stopped (waited for) when the object goes.
// Its access log tells which requests reached it. Started as a web peer it also serves https
// (a test CA's certificate, a client-certificate site, a self-signed one) and a second site on
// 127.0.0.2 (see tests/peers/nginx/start.sh). One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TTempDir.h"

namespace ov {

class TNginxPeer {
 public:
  // `scriptDir` holds start.sh and stop.sh. Check IsRunning (the start script's complaint is in
  // GetStartError when it failed).
  explicit TNginxPeer(const std::string& scriptDir, bool web = false);
  ~TNginxPeer();
  TNginxPeer(const TNginxPeer&) = delete;
  TNginxPeer& operator=(const TNginxPeer&) = delete;

  bool IsRunning() const { return m_port != 0; }
  const std::string& GetStartError() const { return m_startError; }
  uint16_t GetPort() const { return m_port; }
  // Web peer only: https with the test CA's certificate, https requiring a client certificate
  // of that CA, https with a self-signed certificate; the second site listens on 127.0.0.2 at
  // GetPort().
  uint16_t GetHttpsPort() const { return static_cast<uint16_t>(m_port + 1); }
  uint16_t GetClientCertificatePort() const { return static_cast<uint16_t>(m_port + 2); }
  uint16_t GetSelfSignedPort() const { return static_cast<uint16_t>(m_port + 3); }
  // The test CA, and the client certificate with its key as PEM and as PKCS#12.
  std::string GetCaFile() const { return m_work + "/pki/ca.pem"; }
  std::string GetClientPemFile() const { return m_work + "/pki/client.pem"; }
  std::string GetClientP12File() const { return m_work + "/pki/client.p12"; }
  // The access log's lines ("127.0.0.1 \"GET / HTTP/1.1\" 200 127.0.0.1:port auth=\"...\"
  // client=\"...\" via=\"...\""), the readiness probe left out; waits like GetRequests.
  std::string GetAccessLog(size_t lines = 0) const;
  // Web peer only: the requests to /hook... ("POST /hook?x=1 body=\"a=1&d=\"", a request
  // without a body shows body="-"); waits like GetRequests.
  std::string GetHookLog(size_t lines = 0) const;
  // Stops nginx now (the destructor then has nothing left to stop).
  void Stop();
  // Writes a file (a name without folders) into the document root.
  void PutFile(const std::string& name, const std::string& content) const;
  void RemoveFile(const std::string& name) const;
  // The request lines ("GET /update.vcf HTTP/1.1") the server logged, its own readiness probe
  // left out. nginx logs a request only after it has sent the answer, so a client can read the
  // answer before the line is there: waits (up to 10 s) until at least `lines` are logged.
  std::string GetRequests(size_t lines = 0) const;

 private:
  std::string m_scriptDir;
  TTempDir m_dir;
  std::string m_work;
  std::string m_root;
  uint16_t m_port = 0;
  std::string m_startError;
  bool m_stopped = false;
};

// A loopback TCP port on which nothing listens (it was free a moment ago), below the
// kernel's ephemeral range so that no other connection is handed it meanwhile.
uint16_t FindClosedLoopbackPort();

}  // namespace ov
