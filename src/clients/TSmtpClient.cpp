#include "clients/TSmtpClient.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <thread>

#include "clients/SmtpText.h"
#include "foundation/LineBreaks.h"
#include "foundation/MimeTypes.h"

namespace ov {

namespace {

constexpr const char* kDisplayName = "\"Orvanta\"";
constexpr const char* kPreamble = "This is a multi part message in MIME format";
constexpr const char* kInvalidHeaderText = "Invalid character in mail header";

// Kinds 1 and 3 carry text: the bytes up to the first zero byte.
std::string_view DataAsText(const std::vector<uint8_t>& data) {
  const auto zero = std::find(data.begin(), data.end(), uint8_t{0});
  return std::string_view(reinterpret_cast<const char*>(data.data()),
                          static_cast<size_t>(zero - data.begin()));
}

// The part of a file name from its last period (the whole name without one).
std::string Extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(dot));
}

}  // namespace

TSmtpClient::TSmtpClient(uint16_t port) : m_port(port) { m_socket.Create(0, TSocket::kTcp); }

TSmtpClient::~TSmtpClient() { m_socket.Close(); }

void TSmtpClient::SetContentType(const TString& contentType) {
  if (!contentType.IsEmpty()) m_contentType = contentType;
}

void TSmtpClient::AddPart(const TRefPtr<TMailPart>& part) { m_parts.Add(part); }

bool TSmtpClient::Connect(const TString& host, const TString& heloName) {
  if (!m_socket.Connect(host, m_port)) {
    m_errorText = "Cannot connect to SMTP server";
    return false;
  }
  m_socket.SetNonBlocking();
  if (!ReadReply()) return false;
  if (!CheckHeaderValue(heloName.View(), false)) return false;
  return Command("HELO " + heloName.Str() + "\r\n");
}

bool TSmtpClient::MailFrom(const TString& sender) {
  if (!CheckHeaderValue(sender.View(), true)) return false;
  m_sender = sender;
  return Command("MAIL From:<" + sender.Str() + ">\r\n");
}

bool TSmtpClient::RcptTo(const TString& recipient) {
  if (!CheckHeaderValue(recipient.View(), true)) return false;
  m_recipients.Add(recipient);
  return Command("RCPT TO:<" + recipient.Str() + ">\r\n");
}

bool TSmtpClient::SendData(const TString& subject, const TString& body) {
  // Every value that lands in a header line is checked before anything goes out.
  if (!CheckHeaderValue(subject.View(), false) || !CheckHeaderValue(m_contentType.View(), false) ||
      !CheckHeaderValue(m_sender.View(), true)) {
    return false;
  }
  for (const TString& recipient : m_recipients) {
    if (!CheckHeaderValue(recipient.View(), true)) return false;
  }
  for (const TRefPtr<TMailPart>& held : m_parts) {
    const TMailPart& part = *held;
    if (!CheckHeaderValue(part.GetFileName().View(), false) ||
        !CheckHeaderValue(part.GetName().View(), true)) {
      return false;
    }
  }

  if (!Command("DATA\r\n")) return false;

  std::string message;
  message += "From: " + std::string(kDisplayName) + " <" + m_sender.Str() + ">\r\n";
  if (m_recipients.GetCount() > 0) message += "To: " + m_recipients[0].Str() + "\r\n";
  message += "Subject: " + subject.Str() + "\r\n";
  message += "Date: " + FormatDate(static_cast<int64_t>(std::time(nullptr))) + " \r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "X-Sender: Orvanta SMTP client\r\n";
  if (m_parts.GetCount() == 0) {
    message += "Content-type: " + m_contentType.Str() + "; charset=\"us-ascii\"\r\n";
    message += "\r\n\r\n" + body.Str() + "\r\n";
  } else {
    AppendMultipartBody(message, body);
  }
  message += "\r\n";
  SendCommand(ToSmtpData(message) + "\r\n.\r\n");
  if (!ReadReply()) {
    m_errorText = "Message not accepted by SMTP server";
    return false;
  }
  return true;
}

bool TSmtpClient::Quit() {
  SendCommand("QUIT \r\n");
  ReadReply();
  return true;
}

void TSmtpClient::AppendMultipartBody(std::string& message, const TString& body) const {
  const std::string boundary = kBoundary;
  message += "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" + boundary +
             "\"\r\n\r\n" + kPreamble + "\r\n";
  message += "--" + boundary + "\r\n";
  message += "Content-Type: " + m_contentType.Str() + "; charset=us-ascii; format=flowed\r\n";
  message += "Content-Transfer-Encoding: 8bit\r\n";
  message += "\r\n\r\n" + body.Str() + "\r\n";
  for (const TRefPtr<TMailPart>& part : m_parts) {
    message += "--" + boundary + "\r\n";
    AppendPart(message, *part);
  }
  message += "\r\n--" + boundary + "--\r\n";
}

void TSmtpClient::AppendPart(std::string& message, const TMailPart& part) {
  const std::string name = part.GetFileName().Str();
  switch (part.GetKind()) {
    case TMailPart::kInlineText:
      message += "Content-Type: text/plain; name=\"" + name + "\"\r\n";
      message += "Content-Transfer-Encoding: 8bit\r\n";
      message += "Content-Disposition: inline; filename=\"" + name + "\"\r\n";
      message += "\r\n" + std::string(DataAsText(part.GetData())) + "\r\n";
      break;
    case TMailPart::kInlineImage:
      message += "Content-Type: " + GetMimeType(Extension(name).c_str()).Str() + "; name=\"" +
                 name + "\"\r\n";
      message += "Content-Transfer-Encoding: base64\r\n";
      if (!part.GetName().IsEmpty()) message += "Content-ID: <" + part.GetName().Str() + ">\r\n";
      message += "\r\n";
      message += EncodeBase64Lines(part.GetData());
      break;
    case TMailPart::kInlineHtml:
      message += "Content-Type: text/html;\r\n";
      message += " name=\"" + name + "\"\r\n";
      message += "Content-Transfer-Encoding: 8bit\r\n";
      message += "Content-Disposition: inline;\r\n";
      message += " filename=\"" + name + "\"\r\n";
      message += "\r\n\r\n" + std::string(DataAsText(part.GetData())) + "\r\n";
      break;
    case TMailPart::kAttachment:
      message += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
      message += "Content-Transfer-Encoding: base64\r\n";
      message += "Content-Disposition: inline; filename=\"" + name + "\"\r\n\r\n";
      message += EncodeBase64Lines(part.GetData());
      break;
    default:
      break;
  }
}

bool TSmtpClient::CheckHeaderValue(std::string_view value, bool address) {
  if (HasLineBreakOrNul(value) ||
      (address && value.find_first_of("<>") != std::string_view::npos)) {
    m_errorText = kInvalidHeaderText;
    return false;
  }
  return true;
}

bool TSmtpClient::Command(const std::string& line) {
  SendCommand(line);
  return ReadReply();
}

std::vector<size_t> TSmtpClient::BlockSizes(size_t size) {
  std::vector<size_t> sizes;
  for (size_t sent = 0; sent < size; sent += kBlockSize) {
    sizes.push_back(std::min(kBlockSize, size - sent));
  }
  return sizes;
}

void TSmtpClient::SendCommand(std::string_view text) {
  if (text.size() <= kBlockSize) {
    m_socket.Send(text.data(), static_cast<int>(text.size()));
    return;
  }
  size_t offset = 0;
  for (const size_t size : BlockSizes(text.size())) {
    m_socket.Send(text.data() + offset, static_cast<int>(size));
    offset += size;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TSmtpClient::ReadReply() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kReplySeconds);
  for (;;) {
    const size_t end = FindSmtpReplyEnd(m_pending);
    if (end > 0) {
      const bool negative = IsNegativeSmtpReply(std::string_view(m_pending).substr(0, end));
      m_pending.erase(0, end);
      return !negative;
    }
    if (m_pending.size() > kMaxReplyBytes) {
      m_pending.clear();
      return false;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !m_socket.WaitReadableFor(left)) return false;
    char buffer[4096];
    const int count = m_socket.Receive(buffer, static_cast<int>(sizeof(buffer)));
    // A close or an error ends the reply unfinished.
    if (count <= 0) return false;
    m_pending.append(buffer, static_cast<size_t>(count));
  }
}

std::string TSmtpClient::FormatDate(int64_t unixTime) {
  const std::time_t time = static_cast<std::time_t>(unixTime);
  std::tm local{};
  localtime_r(&time, &local);
  std::ostringstream text;
  // Mail readers expect English names whatever the process locale.
  text.imbue(std::locale::classic());
  text << std::put_time(&local, "%a, %d %b %Y %H:%M:%S %z");
  return text.str();
}

}  // namespace ov
