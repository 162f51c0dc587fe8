#include "clients/TTavrixSyslogServer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "clients/TSocket.h"
#include "platform/WaitSet.h"

namespace ov {
namespace {

// A socket that keeps the reason of its last failure for the log line.
class TReportingSocket : public TSocket {
 public:
  void OnError(int error) override { m_lastError = error; }
  int GetLastError() const { return m_lastError != 0 ? m_lastError : EINVAL; }

 private:
  int m_lastError = 0;
};

// The leading decimal digits of a word as a number (0 without any); bounded so that a long
// run of digits cannot overflow.
uint32_t LeadingNumber(std::string_view word) {
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), 0xFFFFFFFFu);
  }
  return static_cast<uint32_t>(value);
}

const char* NameOf(const std::vector<TTavrixSyslogServer::TTableEntry>& table, uint32_t code,
                   const char* unknown) {
  for (const TTavrixSyslogServer::TTableEntry& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return unknown;
}

bool HasWord(const TPtrArray<TString>& words, const TString& name) {
  for (const TString& word : words) {
    if (word == name) return true;
  }
  return false;
}

}  // namespace

const std::vector<TTavrixSyslogServer::TTableEntry>& TTavrixSyslogServer::GetSyslogPriorityTable() {
  static const std::vector<TTableEntry> table = {
      {"Alert", 1}, {"Critical", 2}, {"Debug", 7},  {"Emergency", 0},
      {"Error", 3}, {"Info", 6},     {"Notice", 5}, {"Warning", 4},
  };
  return table;
}

const std::vector<TTavrixSyslogServer::TTableEntry>& TTavrixSyslogServer::GetSyslogFacilityTable() {
  static const std::vector<TTableEntry> table = {
      {"Auth", 32},     {"Authpriv", 80}, {"Cron", 72},     {"Daemon", 24},   {"Ftp", 88},
      {"Kernel", 0},    {"Lpr", 48},      {"Mail", 16},     {"News", 56},     {"Security", 32},
      {"Syslog", 40},   {"User", 8},      {"Uucp", 64},     {"Local0", 128},  {"Local1", 136},
      {"Local2", 144},  {"Local3", 152},  {"Local4", 160},  {"Local5", 168},  {"Local6", 176},
      {"Local7", 184},
  };
  return table;
}

TTavrixSyslogServer::TTavrixSyslogServer(TLogFunction log, const platform::Clock& clock,
                                         int64_t maxMessages)
    : ISyslogServer("syslog server"),
      m_log(std::move(log)),
      m_clock(clock),
      m_maxMessages(static_cast<std::size_t>(std::max<int64_t>(maxMessages, 1))) {
  (void)m_stop.Open();
}

TTavrixSyslogServer::~TTavrixSyslogServer() {
  SignalStop();
  Join();
}

int64_t TTavrixSyslogServer::Now() const { return m_clock.SystemSeconds(); }

ISyslogServer::TMessage TTavrixSyslogServer::ParseMessage(std::string_view text,
                                                          uint16_t senderPort,
                                                          const TString& sender, int64_t now) {
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  TPtrArray<TString> words;
  TString(text).MakeTokenList(&words, "<> ");
  const uint32_t priority = words.GetCount() > 0 ? LeadingNumber(words[0].View()) : 0;
  TMessage message;
  message.priority = priority & 7;
  message.facility = ((priority >> 3) & 0x7F) * 8;
  message.facilityText = NameOf(GetSyslogFacilityTable(), message.facility, kUnknownFacility);
  message.priorityText = NameOf(GetSyslogPriorityTable(), message.priority, kUnknownPriority);
  for (int i = 1; i < words.GetCount(); ++i) {
    message.text += words[i];
    message.text += " ";
  }
  message.receiveTime = now;
  message.host = sender;
  message.port = senderPort;
  return message;
}

void TTavrixSyslogServer::AddMessage(std::string_view text, uint16_t senderPort,
                                     const TString& sender) {
  auto message = std::make_shared<const TMessage>(ParseMessage(text, senderPort, sender, Now()));
  std::lock_guard<TTimedMutex> hold(m_guard);
  m_messages.push_back(std::move(message));
  if (m_messages.size() > m_maxMessages) {
    const std::size_t excess = m_messages.size() - m_maxMessages;
    m_messages.erase(m_messages.begin(), m_messages.begin() + static_cast<std::ptrdiff_t>(excess));
    m_dropped += static_cast<int64_t>(excess);
  }
}

void TTavrixSyslogServer::PurgeMessages() {
  std::unique_lock<TTimedMutex> hold(m_guard, m_guardWait.load());
  if (!hold.owns_lock()) return;
  const int64_t now = Now();
  const int64_t lifetime = m_timeToLive.load();
  std::erase_if(m_messages, [now, lifetime](const std::shared_ptr<const TMessage>& message) {
    return now - message->receiveTime > lifetime;
  });
}

void TTavrixSyslogServer::ReportDropped() {
  int64_t dropped = 0;
  {
    std::unique_lock<TTimedMutex> hold(m_guard, m_guardWait.load());
    if (!hold.owns_lock()) return;
    dropped = std::exchange(m_dropped, 0);
  }
  if (dropped > 0 && m_log) {
    m_log(TString::Formatted("Syslog server keeps at most %lld messages, dropped the %lld oldest",
                             static_cast<long long>(m_maxMessages),
                             static_cast<long long>(dropped)));
  }
}

int TTavrixSyslogServer::GetMessageCount() const {
  std::lock_guard<TTimedMutex> hold(m_guard);
  return static_cast<int>(m_messages.size());
}

bool TTavrixSyslogServer::ReadMessages(TPtrArray<std::shared_ptr<const TMessage>>& messages,
                                       int maximum) {
  std::unique_lock<TTimedMutex> hold(m_guard, m_guardWait.load());
  if (!hold.owns_lock()) return false;
  for (const std::shared_ptr<const TMessage>& message : m_messages) {
    if (maximum > 0 && messages.GetCount() >= maximum) break;
    messages.Add(message);
  }
  return true;
}

bool TTavrixSyslogServer::TakeMessages(const TString& selection, const TString& sender,
                                       TPtrArray<std::shared_ptr<const TMessage>>& messages) {
  TPtrArray<TString> words;
  selection.MakeTokenList(&words, " ");
  std::unique_lock<TTimedMutex> hold(m_guard, m_guardWait.load());
  if (!hold.owns_lock()) return false;
  bool moved = false;
  std::erase_if(m_messages, [&](const std::shared_ptr<const TMessage>& message) {
    if (message->host != sender || !HasWord(words, message->facilityText) ||
        !HasWord(words, message->priorityText)) {
      return false;
    }
    messages.Add(message);
    moved = true;
    return true;
  });
  return moved;
}

bool TTavrixSyslogServer::WaitUntilBound(std::chrono::milliseconds timeout) {
  return m_bound.Wait(timeout);
}

void TTavrixSyslogServer::Run() {
  TReportingSocket socket;
  const uint32_t port = m_port.load();
  if (port > 0xFFFF || !socket.Create(0, TSocket::kUdp) ||
      !socket.Bind(static_cast<uint16_t>(port))) {
    // The thread stays (the manager ends it as any other) but receives nothing.
    if (m_log) {
      m_log(TString::Formatted("Cannot bind syslog port %d, %s", static_cast<int>(port),
                               std::strerror(socket.GetLastError())));
    }
    m_bound.Set();
    while (!m_stop.Wait(std::chrono::hours(1))) {
    }
    return;
  }
  m_boundPort.store(socket.GetLocalPort());
  m_bound.Set();
  socket.SetNonBlocking();
  std::vector<char> buffer(kReceiveSize);
  platform::WaitSet waits;
  waits.Add(m_stop);
  waits.Add(socket.GetHandle(), platform::Socket::Ready::kReadable);
  while (!m_stop.IsSet()) {
    std::size_t ready = 0;
    if (waits.Wait(kPassWait, ready)) m_stop.Wait(std::chrono::milliseconds(10));
    if (m_stop.IsSet()) break;
    for (int i = 0; i < kMaxPerPass; ++i) {
      uint16_t senderPort = 0;
      TString sender;
      const int count =
          socket.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()), senderPort, sender);
      // Nothing left (or a failed read, tried again next pass).
      if (count < 0) break;
      AddMessage(std::string_view(buffer.data(), static_cast<std::size_t>(count)),
                 ntohs(senderPort), sender);
    }
    PurgeMessages();
    ReportDropped();
  }
}

}  // namespace ov
