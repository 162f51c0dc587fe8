// TMailQOSClient: the mail side of one test of the mail round-trip agent. It composes a test
// mail whose subject carries a marker and a stamp, sends it through TSmtpClient while timing
// the send, and later logs into the POP3 mailbox while timing the login, looks for the test
// mail among the listed messages, reads its delivery time from the topmost dated "Received:"
// header and empties the box (every listed message is deleted: the box is a dedicated test
// box). Made, used and destroyed by one test on one thread; no locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/TInitSettings.h"
#include "core/TMailPart.h"
#include "foundation/TString.h"
#include "platform/Clock.h"

namespace ov {

class TSocket;

class TMailQOSClient {
 public:
  static constexpr const char* kSubjectMarker = "OVT QOS MAILAGENT:";
  static constexpr const char* kBody = "ORVANTA MAIL QOS AGENT TEST";
  static constexpr const char* kHeloName = "OVT";
  static constexpr const char* kEicarName = "eicar.com";
  // Receive time-outs of the dialogue, in seconds: greeting, QUIT, DELE and each receive of
  // a message; USER and PASS; each of the listing's rounds.
  static constexpr int kShortWait = 3;
  static constexpr int kLoginWait = 10;
  static constexpr int kListingWait = 1;
  static constexpr int kListingRounds = 30;
  // A reply that grows beyond this is refused: no test mail comes near it, and a server
  // that never ends its reply must not fill the memory.
  static constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;
  // The most one receive of a listing or a message takes.
  static constexpr size_t kReceiveBytes = 65535;

  static constexpr const char* kNotFoundText = "Test mail not found in mailbox";
  static constexpr const char* kEicarSurvivedText =
      "Anti-virus program has failed to remove EICAR virus test";
  static constexpr const char* kAddressControlText =
      "Mail address can not contain CR, LF or NUL";
  static constexpr const char* kUserControlText = "Username can not contain CR, LF or NUL";
  static constexpr const char* kPasswordControlText = "Password can not contain CR, LF or NUL";

  // What the headers of one received message say (see ScanHeaders).
  struct THeaderScan {
    bool testMail = false;
    int64_t stamp = 0;
    bool dated = false;
    // The "Received:" date in seconds since 1970 (UTC, its offset taken off).
    int64_t receivedTime = 0;
  };

  explicit TMailQOSClient(const platform::Clock& clock = platform::Clock::Real());

  void SetAccount(const TString& address, const TString& user, const TString& password);
  void SetPop3Server(const TString& host, uint32_t port);
  void SetSmtpServer(const TString& server, uint32_t port);
  void SetConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

  // Body, send time, stamp and subject from the current time.
  void ComposeTestMail();
  // Attaches a copy of the bytes as "eicar.com" and sets the EICAR flag.
  void AttachEicar(const uint8_t* bytes, size_t length);
  // True when the SMTP server accepted the test mail; the error text says why not.
  bool SendTestMail();
  // True when the test mail was found and passed the checks; without an account only the
  // greeting is checked.
  bool FetchTestMail();

  // -1 when the message carried no complete date.
  int32_t GetDeliveryTime() const { return m_deliveryTime; }
  float GetLoginTime() const { return m_loginTime; }
  float GetSendDuration() const { return m_sendDuration; }
  const TString& GetErrorText() const { return m_errorText; }
  const TString& GetSubject() const { return m_subject; }
  int64_t GetStamp() const { return m_stamp; }
  int64_t GetSendTime() const { return m_sendTime; }
  bool HasEicar() const { return m_eicar; }
  const TMailPartArray& GetParts() const { return m_parts; }

  // Parsing of what the POP3 server sends, apart from the sockets so that it can be tested
  // and fuzzed on bytes alone. Any bytes are accepted.
  //
  // The message numbers of a LIST reply (status line, then one "<number> <size>" line per
  // message, up to the line of one "."); lines without a positive number are skipped. False
  // when the status line is not "+OK" (any case).
  static bool ParseListing(std::string_view listing, std::vector<uint32_t>& numbers);
  // The header lines of a message (its POP3 status line skipped; folded lines unfolded; up to
  // the empty line or a line holding "boundary="): whether the subject carries the marker and
  // a stamp, and the date of the first "Received:" header whose date is complete.
  static THeaderScan ScanHeaders(std::string_view message);
  // A "Received:" date text ("Mon, 13 Dec 2010 17:34:16 +0100 (CET)") as seconds since 1970
  // in UTC; false when day, month, year, hour, minute or second is missing or out of range.
  static bool ParseReceivedDate(std::string_view text, int64_t& time);

 private:
  bool Fail(const char* text);
  bool FailFormatted(const TString& text);
  // Reads until a whole line has come, the wait passes, the peer closes or a receive fails:
  // -1 on an error, else the bytes read.
  int ReceiveLine(TSocket& socket, std::string& text, int seconds) const;
  // Collects the LIST reply; false with the error text set.
  bool ReceiveListing(TSocket& socket, std::string& listing);
  // RETR of one message: 1 the test mail passed, 0 another message (or a refused RETR, or
  // the test mail that failed a check, with the error text set), -1 the download failed (the
  // dialogue is out of step).
  int RetrieveMessage(TSocket& socket, uint32_t number);
  bool CheckTestMail(std::string_view message);
  bool DeleteMessage(TSocket& socket, uint32_t number);
  bool ProcessMailList(TSocket& socket, std::string_view listing);
  uint64_t TickMs() const;

  const platform::Clock& m_clock;
  int64_t m_sendTime = 0;
  int64_t m_stamp = 0;
  TString m_address;
  TString m_user;
  TString m_password;
  TString m_smtpServer;
  uint32_t m_smtpPort = 25;
  TString m_pop3Host;
  uint32_t m_pop3Port = 110;
  TString m_subject;
  TString m_body;
  TString m_errorText;
  int32_t m_deliveryTime = 0;
  float m_loginTime = 0;
  float m_sendDuration = 0;
  bool m_eicar = false;
  TMailPartArray m_parts;
  std::chrono::milliseconds m_connectTimeout{TInitSettings::kDefaultConnectTimeout};
};

}  // namespace ov
