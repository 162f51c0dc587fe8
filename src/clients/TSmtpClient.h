// TSmtpClient: hands one mail to an SMTP server over its own TSocket: HELO, MAIL, RCPT per
// recipient, DATA with fixed headers and either a plain body or a multipart/related body of
// TMailPart records (inline text, inline images with a Content-ID, inline HTML, base64
// attachments), QUIT. Plain SMTP only (no extensions, authentication or encryption).
// Every step waits for the server's whole reply for at most 10 s; a missing, cut or negative
// reply fails the step. One client sends one mail; used by one thread, no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clients/TSocket.h"
#include "core/TMailPart.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TSmtpClient {
 public:
  static constexpr uint16_t kDefaultPort = 25;
  // The time a server has for each whole reply.
  static constexpr int kReplySeconds = 10;
  // Texts longer than this go out in blocks of this size.
  static constexpr size_t kBlockSize = 40960;
  // A reply that grows beyond this is refused: no server needs it, and it would only fill
  // memory for the 10 s.
  static constexpr size_t kMaxReplyBytes = 65536;
  static constexpr const char* kBoundary = "------------020304000702000999050209";

  explicit TSmtpClient(uint16_t port = kDefaultPort);
  ~TSmtpClient();
  TSmtpClient(const TSmtpClient&) = delete;
  TSmtpClient& operator=(const TSmtpClient&) = delete;

  // Replaces the body's content type ("text/plain" at first) when the text is not empty.
  void SetContentType(const TString& contentType);
  void AddPart(const TRefPtr<TMailPart>& part);

  // Connects, reads the greeting and says HELO; false when any of it fails ("Cannot connect
  // to SMTP server" when the connection does).
  bool Connect(const TString& host, const TString& heloName);
  bool MailFrom(const TString& sender);
  bool RcptTo(const TString& recipient);
  // DATA, the headers, the body (and parts), the end of data; false when DATA or the final
  // reply fails ("Message not accepted by SMTP server" for the latter).
  bool SendData(const TString& subject, const TString& body);
  // QUIT and its reply; true in every case.
  bool Quit();

  // The text of the last failure that set one.
  const TString& GetErrorText() const { return m_errorText; }

  // The sizes in which SendCommand hands a text of `size` bytes to the socket.
  static std::vector<size_t> BlockSizes(size_t size);
  // The Date header's value for a time, in the local zone with the numeric offset and
  // English names ("Tue, 15 Dec 2026 07:12:00 +0100").
  static std::string FormatDate(int64_t unixTime);

 private:
  // Sends the text, in blocks of kBlockSize with a 1 ms pause after each.
  void SendCommand(std::string_view text);
  // Reads one whole reply: false on a negative code, a time-out, a close, a receive error
  // or an overlong reply.
  bool ReadReply();
  // Sends a command line and judges its reply.
  bool Command(const std::string& line);
  // Refuses a header value with CR, LF or NUL (and an address with "<" or ">"): such a value
  // would add or end header lines or commands.
  bool CheckHeaderValue(std::string_view value, bool address);
  void AppendMultipartBody(std::string& message, const TString& body) const;
  static void AppendPart(std::string& message, const TMailPart& part);

  TString m_errorText;
  TString m_contentType{"text/plain"};
  TPtrArray<TString> m_recipients;
  TString m_sender;
  TSocket m_socket;
  TMailPartArray m_parts;
  uint16_t m_port;
  // What arrived after the last whole reply (the start of the next one).
  std::string m_pending;
};

}  // namespace ov
