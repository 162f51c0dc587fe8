// TXmlCommandPort: the XML command port through which another server of this kind logs on
// with an operator's name and password and fetches the objects and agents the operator's
// groups may see. Every message is one receive (or one send) of at most 1024 bytes, enciphered
// as a whole with Blowfish (independent 8-byte blocks, zero padding) under the message key
// both servers share. The listener and every accepted connection are of this class; all
// requests are handled on the listener's serving thread, one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "clients/TListenSocket.h"
#include "core/IXmlCommandPort.h"
#include "core/TThreadRegistry.h"
#include "foundation/TLoginThrottle.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class IClientContext;

class TXmlCommandPort : public TListenSocket, public IXmlCommandPort {
 public:
  static constexpr std::size_t kKeyLength = 12;
  using TKey = std::array<uint8_t, kKeyLength>;
  // A request longer than this is ignored without an answer.
  static constexpr int kMaxRequest = 1024;
  // A connection closes after this many failed log-ons.
  static constexpr int kMaxFailedLogons = 3;
  // Connections of one address and in all; more are closed at accept (and counted in one
  // log line a minute), so one client cannot hold the descriptors the web server shares.
  static constexpr int kMaxConnectionsPerAddress = 16;
  static constexpr int kMaxConnections = 64;
  // A connection that has not logged on this long after its connect is closed, whatever it
  // sends meanwhile.
  static constexpr int64_t kLogonSeconds = 10;

  // What a deciphered request asks for.
  struct TRequest {
    enum class Kind { kNone, kLogon, kStatus, kGetInfo };
    Kind kind = Kind::kNone;
    TString userName;  // log-on only
    TString password;  // log-on only
  };

  // The listener of the manager; the key and the allowed hosts are read from its context at
  // Create.
  explicit TXmlCommandPort(IClientContext& context);
  // An accepted connection (port in network byte order); `throttle` is the listener's
  // back-off of failed log-ons per address (may be null).
  TXmlCommandPort(IClientContext& context, const TKey& key, int handle,
                  const TString& peerAddress, uint16_t port, TLoginThrottle* throttle = nullptr);
  ~TXmlCommandPort() override;

  // ---- IXmlCommandPort ----
  // Fails with "no valid message key" unless SRVXML_KEY holds exactly 12 decimal digits.
  bool Create(uint32_t port) override;
  using TListenSocket::Create;
  bool Listen() override;
  bool Close() override;
  bool IsOpen() const override { return TSocket::IsOpen(); }
  TString GetErrorText() const override { return m_errorText; }

  // ---- The listening socket's hooks ----
  TRefPtr<TListenSocket> CreateConnection(int handle, const TString& peerAddress,
                                          uint16_t port) override;
  bool OnData(const char* buffer, int length) override { return HandleRequest(buffer, length); }
  // Closes the connection unless the socket is merely not connected or had nothing to read.
  void OnError(int error) override;
  // Logs how many connections were closed at accept.
  void OnConnectionsRefused(int count) override;
  // Closed, silent for the idle time-out since its last whole command (bytes that make no
  // request do not count), or not logged on kLogonSeconds after its connect.
  bool IsExpired() const override;

  // One received message: deciphered, parsed and answered.
  bool HandleRequest(const char* bytes, int count);
  // Enciphers and sends one reply.
  bool SendReply(const TString& text);
  // The object list of the operator's groups as one reply (nothing for no group).
  void SendInfo(const TString& userName, const TString& password);

  // The key of a setting: exactly 12 ASCII decimal digits; false for anything else.
  static bool ParseKey(const TString& setting, TKey& key);
  // The text zero-padded to a multiple of 8 and enciphered block by block; the padded length.
  static int Encipher(const TKey& key, std::string_view text, std::string& out);
  // The bytes (zero-padded to a multiple of 8) deciphered block by block, cut back to the
  // received count; the padded length.
  static int Decipher(const TKey& key, std::string_view bytes, std::string& out);
  // A deciphered text as a request: the text up to its first zero byte split at "<" and ">".
  static TRequest ParseRequest(std::string_view text);
  // "<tag>value</tag>".
  static TString MakeReply(const char* tag, const char* value);

  bool IsLoggedOn() const { return m_loggedOn; }

 protected:
  void ServeThread() override;

 private:
  void Logon(const TRequest& request);
  // The listener's back-off, made at Create on the socket's clock.
  TLoginThrottle& GetThrottle();

  IClientContext& m_context;
  TKey m_key{};
  TString m_errorText;
  // Taken by Listen, held by the serving thread while it runs.
  TThreadRegistry::TTicket m_ticket;
  bool m_loggedOn = false;
  TString m_userName;
  TString m_password;
  int m_failedLogons = 0;
  // Seconds on the socket's clock: the connect and the last whole command.
  int64_t m_connectedAt = 0;
  int64_t m_lastCommand = 0;
  // The listener's; the connections borrow it (they end before the listener).
  std::unique_ptr<TLoginThrottle> m_ownThrottle;
  TLoginThrottle* m_throttle = nullptr;
};

}  // namespace ov
