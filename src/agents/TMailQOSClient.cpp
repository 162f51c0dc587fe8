#include "agents/TMailQOSClient.h"

#include <time.h>

#include <array>
#include <charconv>
#include <thread>

#include "agents/ServiceReplies.h"
#include "clients/TSmtpClient.h"
#include "clients/TSocket.h"
#include "foundation/AsciiCase.h"
#include "foundation/CivilDays.h"
#include "foundation/LineBreaks.h"

namespace ov {

namespace {

constexpr std::string_view kDateDelimiters = ", :()\t\r\n";

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A run of at most nine digits as a number: longer runs are no date field, and nine digits
// cannot overflow.
bool SmallNumber(std::string_view text, int64_t& value) {
  if (!IsDigits(text) || text.size() > 9) return false;
  value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return true;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The header lines of a message, unfolded, up to its empty line.
std::vector<std::string> HeaderLines(std::string_view message) {
  std::vector<std::string> lines;
  size_t start = 0;
  bool first = true;
  while (start < message.size()) {
    const size_t end = message.find('\n', start);
    // The text after the last line end is not a line.
    if (end == std::string_view::npos) break;
    std::string_view line = message.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      if (StartsWithIgnoreCase(line, "+OK")) continue;
    }
    if (line.empty()) break;
    if ((line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
      lines.back() += ' ';
      lines.back().append(line.substr(1));
      continue;
    }
    lines.emplace_back(line);
  }
  return lines;
}

// The first line of a server's reply, for an error text.
TString FirstLine(std::string_view reply) {
  return TString(Trimmed(reply.substr(0, reply.find('\n'))));
}

bool SendLine(TSocket& socket, const std::string& line) {
  size_t sent = 0;
  while (sent < line.size()) {
    const int count =
        socket.Send(line.data() + sent, static_cast<int>(line.size() - sent));
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

TMailQOSClient::TMailQOSClient(const platform::Clock& clock) : m_clock(clock) {}

void TMailQOSClient::SetAccount(const TString& address, const TString& user,
                                const TString& password) {
  m_address = address;
  m_user = user;
  m_password = password;
}

void TMailQOSClient::SetPop3Server(const TString& host, uint32_t port) {
  m_pop3Host = host;
  m_pop3Port = port;
}

void TMailQOSClient::SetSmtpServer(const TString& server, uint32_t port) {
  m_smtpServer = server;
  m_smtpPort = port;
}

uint64_t TMailQOSClient::TickMs() const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   m_clock.SteadyNow().time_since_epoch())
                                   .count());
}

void TMailQOSClient::ComposeTestMail() {
  m_body = kBody;
  const time_t now = std::chrono::system_clock::to_time_t(m_clock.SystemNow());
  m_sendTime = static_cast<int64_t>(now);
  // The stamp only marks this test's mail: the UTC fields read back as local time.
  struct tm broken {};
  gmtime_r(&now, &broken);
  m_stamp = static_cast<int64_t>(mktime(&broken));
  m_subject = TString::Formatted("%s%lld %lld", kSubjectMarker, static_cast<long long>(m_stamp),
                                 static_cast<long long>(m_sendTime));
}

void TMailQOSClient::AttachEicar(const uint8_t* bytes, size_t length) {
  m_eicar = true;
  m_parts.Add(TRefPtr<TMailPart>(new TMailPart(kEicarName, kEicarName, TMailPart::kAttachment,
                                               std::vector<uint8_t>(bytes, bytes + length))));
}

bool TMailQOSClient::Fail(const char* text) {
  m_errorText = text;
  return false;
}

bool TMailQOSClient::FailFormatted(const TString& text) {
  m_errorText = text;
  return false;
}

bool TMailQOSClient::SendTestMail() {
  ComposeTestMail();
  // These values go out on command and header lines: a line break would add commands.
  if (HasLineBreakOrNul(m_address.View())) return Fail(kAddressControlText);
  const uint64_t start = TickMs();
  TSmtpClient smtp(static_cast<uint16_t>(m_smtpPort > 0xFFFF ? 0 : m_smtpPort));
  if (m_smtpPort > 0xFFFF || !smtp.Connect(m_smtpServer, kHeloName)) {
    return FailFormatted(
        TString::Formatted("Cannot send e-mail %s, Failed to connect to e-mail server %s",
                           m_address.CStr(), m_smtpServer.CStr()));
  }
  if (m_eicar) {
    for (const TRefPtr<TMailPart>& part : m_parts) smtp.AddPart(part);
  }
  if (!smtp.MailFrom(m_address)) {
    if (m_address.IsEmpty()) {
      return FailFormatted(TString::Formatted(
          "Cannot send e-mail to %s, From e-mail address is empty", m_address.CStr()));
    }
    return FailFormatted(
        TString::Formatted("Cannot send e-mail to %s, From e-mail address (%s) not accepted",
                           m_address.CStr(), m_address.CStr()));
  }
  if (!smtp.RcptTo(m_address)) {
    return FailFormatted(TString::Formatted(
        "Cant send e-mail, destination e-mail address not accepted %s", m_address.CStr()));
  }
  if (!smtp.SendData(m_subject, m_body)) {
    return FailFormatted(TString::Formatted(
        "Cannot send e-mail to %s, data (body) not accepted by e-mail server", m_address.CStr()));
  }
  smtp.Quit();
  m_sendDuration = static_cast<float>(TickMs() - start) * 0.001f;
  return true;
}

int TMailQOSClient::ReceiveLine(TSocket& socket, std::string& text, int seconds) const {
  text.clear();
  std::array<char, 4096> buffer{};
  const auto deadline = m_clock.SteadyNow() + std::chrono::seconds(seconds);
  while (text.find('\n') == std::string::npos && text.size() < kMaxReplyBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - m_clock.SteadyNow());
    if (left.count() <= 0) break;
    const int wait = static_cast<int>((left.count() + 999) / 1000);
    const int count = socket.ReceiveTimeout(buffer.data(), static_cast<int>(buffer.size()), wait);
    if (count < 0) return -1;
    if (count == 0) break;
    text.append(buffer.data(), static_cast<size_t>(count));
  }
  return static_cast<int>(text.size());
}

bool TMailQOSClient::FetchTestMail() {
  if (HasLineBreakOrNul(m_user.View())) return Fail(kUserControlText);
  if (HasLineBreakOrNul(m_password.View())) return Fail(kPasswordControlText);
  TSocket socket;
  socket.SetConnectTimeout(m_connectTimeout);
  if (m_pop3Port > 0xFFFF || !socket.Create(m_pop3Port, TSocket::kTcp) ||
      !socket.Connect(m_pop3Host, static_cast<uint16_t>(m_pop3Port))) {
    return Fail("Cannot connect to POP3 server, unable to connect to server");
  }
  socket.SetNonBlocking();
  std::string reply;
  if (ReceiveLine(socket, reply, kShortWait) < 0) {
    return Fail("Cannot retrieve mail from POP3 server, no response from server");
  }
  if (!IsPop3Greeting(reply)) return Fail("Cannot retrieve mail from POP3 server");
  // Without an account only the greeting is checked.
  if (m_user.IsEmpty() || m_password.IsEmpty()) return true;

  const uint64_t loginStart = TickMs();
  if (!SendLine(socket, "USER " + m_user.Str() + "\r\n")) {
    return Fail("Cannot retrieve mail from POP3 server, server closed connection");
  }
  if (ReceiveLine(socket, reply, kLoginWait) < 0) {
    return Fail("Cannot retrieve mail from POP3 server");
  }
  if (!IsPop3CommandOk(reply)) {
    if (reply.empty()) return Fail("Cannot retrieve mail from POP3 server, invalid username");
    return FailFormatted(TString::Formatted(
        "Cannot retrieve mail from POP3 server, invalid username. Server returned %s",
        FirstLine(reply).CStr()));
  }
  if (!SendLine(socket, "PASS " + m_password.Str() + "\r\n")) {
    return Fail("Cannot retrieve mail from POP3 server, server closed connection");
  }
  if (ReceiveLine(socket, reply, kLoginWait) < 0) {
    return Fail("Cannot retrieve mail from POP3 server, no response from server");
  }
  if (!IsPop3CommandOk(reply)) {
    if (reply.empty()) {
      return Fail(
          "Cannot retrieve mail from POP3 server, invalid password or mailbox locked.");
    }
    return FailFormatted(TString::Formatted(
        "Cannot retrieve mail from POP3 server, invalid password or mailbox locked. Server "
        "returned %s",
        FirstLine(reply).CStr()));
  }
  m_loginTime = static_cast<float>(TickMs() - loginStart) * 0.001f;

  if (!SendLine(socket, "LIST\r\n")) {
    return Fail("Cannot retrieve mail from POP3 server, no response from server");
  }
  std::string listing;
  if (!ReceiveListing(socket, listing)) return false;
  return ProcessMailList(socket, listing);
}

bool TMailQOSClient::ReceiveListing(TSocket& socket, std::string& listing) {
  // On the heap: test threads have small stacks.
  std::vector<char> buffer(kReceiveBytes);
  for (int round = 0; round < kListingRounds; ++round) {
    const int count =
        socket.ReceiveTimeout(buffer.data(), static_cast<int>(buffer.size()), kListingWait);
    if (count < 0) return Fail("Can't retrieve mail from POP3 server");
    listing.append(buffer.data(), static_cast<size_t>(count));
    if (FindPop3MultiLineEnd(listing) != std::string::npos) return true;
    // A refusal is one line: no terminating line follows it.
    const size_t lineEnd = listing.find('\n');
    if (lineEnd != std::string::npos && !IsPop3CommandOk(listing.substr(0, lineEnd))) break;
    if (listing.size() >= kMaxReplyBytes) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Fail("Cannot retrieve mail from POP3 server, invalid response from server");
}

bool TMailQOSClient::ParseListing(std::string_view listing, std::vector<uint32_t>& numbers) {
  numbers.clear();
  const size_t statusEnd = listing.find('\n');
  if (!IsPop3CommandOk(listing.substr(0, statusEnd))) return false;
  if (statusEnd == std::string_view::npos) return true;
  size_t start = statusEnd + 1;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = Trimmed(listing.substr(start, end - start));
    start = end + 1;
    if (line == ".") break;
    const std::string_view number = line.substr(0, line.find_first_of(" \t"));
    int64_t value = 0;
    if (SmallNumber(number, value) && value > 0) numbers.push_back(static_cast<uint32_t>(value));
  }
  return true;
}

bool TMailQOSClient::ProcessMailList(TSocket& socket, std::string_view listing) {
  std::vector<uint32_t> numbers;
  if (!ParseListing(listing, numbers)) {
    return Fail("Cannot retrieve mail from POP3 server, invalid response from server");
  }
  if (numbers.empty()) return Fail("Mail box was empty, mail not received within time limit");
  bool found = false;
  for (const uint32_t number : numbers) {
    const int result = RetrieveMessage(socket, number);
    // The rest of that reply would be read as the next one's: the dialogue ends here.
    if (result < 0) return false;
    if (result > 0) {
      found = true;
      break;
    }
  }
  if (!found && m_errorText.IsEmpty()) m_errorText = kNotFoundText;
  for (const uint32_t number : numbers) DeleteMessage(socket, number);
  std::string reply;
  if (SendLine(socket, "QUIT\r\n")) ReceiveLine(socket, reply, kShortWait);
  return found;
}

int TMailQOSClient::RetrieveMessage(TSocket& socket, uint32_t number) {
  const TString downloadFailed =
      TString::Formatted("Cannot download mail with serial %u from POP3 server", number);
  if (!SendLine(socket, "RETR " + std::to_string(number) + "\r\n")) {
    m_errorText = "Can't download mail";
    return -1;
  }
  std::string message;
  // On the heap: test threads have small stacks.
  std::vector<char> buffer(kReceiveBytes);
  for (;;) {
    const int count =
        socket.ReceiveTimeout(buffer.data(), static_cast<int>(buffer.size()), kShortWait);
    if (count <= 0 || message.size() + static_cast<size_t>(count) > kMaxReplyBytes) {
      m_errorText = downloadFailed;
      return -1;
    }
    message.append(buffer.data(), static_cast<size_t>(count));
    const size_t statusEnd = message.find('\n');
    if (statusEnd == std::string::npos) continue;
    // A refused RETR is one line; the message is then not the test mail.
    if (!IsPop3CommandOk(std::string_view(message).substr(0, statusEnd))) return 0;
    if (FindPop3MultiLineEnd(message) != std::string::npos) break;
  }
  return CheckTestMail(message) ? 1 : 0;
}

bool TMailQOSClient::CheckTestMail(std::string_view message) {
  const THeaderScan scan = ScanHeaders(message);
  // Another mail, or an older test mail: no error of its own.
  if (!scan.testMail || scan.stamp != m_stamp) return false;
  if (scan.dated) {
    const int64_t delivery = scan.receivedTime - m_sendTime;
    m_deliveryTime = static_cast<int32_t>(
        delivery > INT32_MAX ? INT32_MAX : (delivery < INT32_MIN ? INT32_MIN : delivery));
  } else {
    m_deliveryTime = -1;
  }
  if (m_eicar && message.find(kEicarName) != std::string_view::npos) {
    return Fail(kEicarSurvivedText);
  }
  return true;
}

bool TMailQOSClient::DeleteMessage(TSocket& socket, uint32_t number) {
  std::string reply;
  if (!SendLine(socket, "DELE " + std::to_string(number) + "\r\n") ||
      ReceiveLine(socket, reply, kShortWait) < 0 || reply.find("+OK") == std::string::npos) {
    return Fail("Cannot delete mail in inbox");
  }
  return true;
}

TMailQOSClient::THeaderScan TMailQOSClient::ScanHeaders(std::string_view message) {
  THeaderScan scan;
  for (const std::string& held : HeaderLines(message)) {
    const std::string_view line = held;
    if (line.find("boundary=") != std::string_view::npos) break;
    if (StartsWithIgnoreCase(line, "Subject:")) {
      const std::string_view subject = Trimmed(line.substr(8));
      const size_t marker = subject.find(kSubjectMarker);
      if (marker == std::string_view::npos) return THeaderScan{};
      const std::string_view rest =
          subject.substr(marker + std::string_view(kSubjectMarker).size());
      const size_t blank = rest.find(' ');
      if (blank == std::string_view::npos) return THeaderScan{};
      const std::string_view stamp = Trimmed(rest.substr(0, blank));
      int64_t value = 0;
      const auto parsed = std::from_chars(stamp.data(), stamp.data() + stamp.size(), value);
      if (stamp.empty() || parsed.ec != std::errc() ||
          parsed.ptr != stamp.data() + stamp.size()) {
        return THeaderScan{};
      }
      scan.testMail = true;
      scan.stamp = value;
    } else if (!scan.dated && StartsWithIgnoreCase(line, "Received:")) {
      // The date follows the header's last ';'.
      const size_t semicolon = line.rfind(';');
      if (semicolon == std::string_view::npos) continue;
      scan.dated = ParseReceivedDate(line.substr(semicolon + 1), scan.receivedTime);
    }
  }
  return scan;
}

bool TMailQOSClient::ParseReceivedDate(std::string_view text, int64_t& time) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  enum Field { kDay, kMonth, kYear, kHour, kMinute, kSecond, kZone, kDone };
  int field = kDay;
  int64_t values[kZone] = {};
  int64_t offset = 0;
  size_t start = 0;
  while (field != kDone && start < text.size()) {
    const size_t end = text.find_first_of(kDateDelimiters, start);
    const std::string_view token =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (token.empty()) continue;
    int64_t value = 0;
    switch (field) {
      case kDay:
        // Other tokens (the weekday) are skipped.
        if (!SmallNumber(token, value)) break;
        if (value < 1 || value > 31) return false;
        values[field++] = value;
        break;
      case kMonth:
        for (size_t i = 0; i < kMonths.size(); ++i) {
          if (EqualsIgnoreCase(token, kMonths[i])) {
            values[field++] = static_cast<int64_t>(i) + 1;
            break;
          }
        }
        break;
      case kYear:
        if (!SmallNumber(token, value)) return false;
        values[field++] = value < 1000 ? value + 1900 : value;
        break;
      case kHour:
      case kMinute:
      case kSecond:
        if (!SmallNumber(token, value)) return false;
        if (value > (field == kHour ? 24 : 59)) return false;
        values[field++] = value;
        break;
      case kZone: {
        // "+0100": local time is ahead of UTC by one hour. A named zone counts as UTC.
        const char sign = token.front();
        int64_t hhmm = 0;
        if ((sign == '+' || sign == '-') && token.size() == 5 &&
            SmallNumber(token.substr(1), hhmm)) {
          offset = (hhmm / 100) * 3600 + (hhmm % 100) * 60;
          if (sign == '-') offset = -offset;
        }
        field = kDone;
        break;
      }
      default:
        break;
    }
  }
  if (field < kZone) return false;
  const int64_t days = DaysFromCivil(values[kYear], static_cast<int>(values[kMonth]),
                                     static_cast<int>(values[kDay]));
  time = days * 86400 + values[kHour] * 3600 + values[kMinute] * 60 + values[kSecond] - offset;
  return true;
}

}  // namespace ov
