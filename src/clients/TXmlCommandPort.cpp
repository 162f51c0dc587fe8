#include "clients/TXmlCommandPort.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/IClientContext.h"
#include "core/TListLocks.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TProgramSettings.h"

namespace ov {
namespace {

constexpr std::size_t kBlock = 8;

std::size_t Padded(std::size_t length) { return (length + kBlock - 1) / kBlock * kBlock; }

}  // namespace

TXmlCommandPort::TXmlCommandPort(IClientContext& context) : m_context(context) {
  SetConnectionLimits(kMaxConnectionsPerAddress, kMaxConnections);
}

TXmlCommandPort::TXmlCommandPort(IClientContext& context, const TKey& key, int handle,
                                 const TString& peerAddress, uint16_t port,
                                 TLoginThrottle* throttle)
    : TListenSocket(handle, peerAddress, port), m_context(context), m_key(key),
      m_throttle(throttle) {}

TLoginThrottle& TXmlCommandPort::GetThrottle() {
  if (m_throttle == nullptr) {
    // One check at a time: all log-ons run on the one serving thread anyway.
    m_ownThrottle = std::make_unique<TLoginThrottle>(GetClock(), 1);
    m_throttle = m_ownThrottle.get();
  }
  return *m_throttle;
}

TXmlCommandPort::~TXmlCommandPort() {
  // The serving thread calls this object's CreateConnection: it ends before the members go.
  StopServing();
}

bool TXmlCommandPort::ParseKey(const TString& setting, TKey& key) {
  const std::string_view text = setting.View();
  if (text.size() != kKeyLength) return false;
  for (std::size_t i = 0; i < kKeyLength; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    key[i] = static_cast<uint8_t>(text[i]);
  }
  return true;
}

bool TXmlCommandPort::Create(uint32_t port) {
  m_errorText = "";
  if (!ParseKey(m_context.GetProgramSettings().GetXmlCommandPortKey(), m_key)) {
    m_errorText = "no valid message key";
    return false;
  }
  if (port > 0xFFFF) {
    m_errorText = TString::Formatted("port %u out of range", static_cast<unsigned>(port));
    return false;
  }
  if (!TListenSocket::Create(port, kTcp)) {
    m_errorText = TString::Formatted("socket: %s", std::strerror(errno));
    return false;
  }
  GetAllowedHosts().DeleteData();
  TPtrArray<TString> hosts;
  m_context.GetProgramSettings().GetXmlCommandPortHosts().MakeTokenList(&hosts, ",");
  for (TString host : hosts) {
    host.Trim();
    if (!host.IsEmpty()) GetAllowedHosts().Add(host);
  }
  if (!Bind(static_cast<uint16_t>(port))) {
    // Bind closed the socket; the error hook kept the reason.
    if (m_errorText.IsEmpty()) m_errorText = "bind failed";
    m_errorText = TString::Formatted("bind port %u: %s", static_cast<unsigned>(port),
                                     m_errorText.CStr());
    return false;
  }
  return true;
}

bool TXmlCommandPort::Listen() {
  m_ticket = m_context.RegisterThread();
  if (!m_ticket) {
    m_errorText = "shutting down";
    return false;
  }
  m_errorText = "";
  if (!TListenSocket::Listen()) {
    m_ticket.Release();
    if (m_errorText.IsEmpty()) m_errorText = "listen failed";
    m_errorText = TString::Formatted("listen: %s", m_errorText.CStr());
    return false;
  }
  return true;
}

bool TXmlCommandPort::Close() { return TListenSocket::Close(); }

void TXmlCommandPort::ServeThread() {
  // The ticket keeps the manager from going while this thread may still call it.
  TThreadRegistry::TTicket ticket = std::move(m_ticket);
  TListenSocket::ServeThread();
}

TRefPtr<TListenSocket> TXmlCommandPort::CreateConnection(int handle, const TString& peerAddress,
                                                         uint16_t port) {
  TRefPtr<TXmlCommandPort> connection(
      new TXmlCommandPort(m_context, m_key, handle, peerAddress, port, &GetThrottle()));
  connection->SetClock(GetClock());
  connection->m_connectedAt = connection->NowSeconds();
  connection->m_lastCommand = connection->m_connectedAt;
  return connection;
}

void TXmlCommandPort::OnConnectionsRefused(int count) {
  m_context.LogSystemMessage(
      TString::Formatted("XML server: %d connections refused (at most %d from one address, %d "
                         "in all)",
                         count, kMaxConnectionsPerAddress, kMaxConnections),
      0);
}

bool TXmlCommandPort::IsExpired() const {
  if (!IsOpen()) return true;
  const int64_t now = NowSeconds();
  // Only a whole command restarts the idle time: a byte now and then keeps nothing open.
  if (now > m_lastCommand + kIdleTimeoutSeconds) return true;
  return !m_loggedOn && now - m_connectedAt >= kLogonSeconds;
}

void TXmlCommandPort::OnError(int error) {
  // On the listener the error is a failing bind or listen: its text is the caller's answer.
  if (IsListening() || GetPeerAddress().IsEmpty()) {
    m_errorText = std::strerror(error);
    return;
  }
  if (error == ENOTCONN || error == EWOULDBLOCK || error == EAGAIN) return;
  TListenSocket::Close();
}

int TXmlCommandPort::Encipher(const TKey& key, std::string_view text, std::string& out) {
  out.assign(Padded(text.size()), '\0');
  std::memcpy(out.data(), text.data(), text.size());
  if (out.empty()) return 0;
  CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Encryption cipher(key.data(), key.size());
  auto* bytes = reinterpret_cast<CryptoPP::byte*>(out.data());
  cipher.ProcessData(bytes, bytes, out.size());
  return static_cast<int>(out.size());
}

int TXmlCommandPort::Decipher(const TKey& key, std::string_view bytes, std::string& out) {
  const std::size_t padded = Padded(bytes.size());
  out.assign(padded, '\0');
  std::memcpy(out.data(), bytes.data(), bytes.size());
  if (padded > 0) {
    CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Decryption cipher(key.data(), key.size());
    auto* data = reinterpret_cast<CryptoPP::byte*>(out.data());
    cipher.ProcessData(data, data, padded);
  }
  out.resize(bytes.size());
  return static_cast<int>(padded);
}

TXmlCommandPort::TRequest TXmlCommandPort::ParseRequest(std::string_view text) {
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  TPtrArray<TString> tokens;
  TString(text).MakeTokenList(&tokens, "<>");
  TRequest request;
  if (tokens.GetCount() == 0) return request;
  const TString& first = tokens[0];
  if (first == "USERNAME") {
    request.kind = TRequest::Kind::kLogon;
    int i = 1;
    if (i < tokens.GetCount()) request.userName = tokens[i++];
    while (i < tokens.GetCount() && tokens[i] != "PASSWORD") ++i;
    if (i + 1 < tokens.GetCount()) request.password = tokens[i + 1];
  } else if (first == "STATUS") {
    request.kind = TRequest::Kind::kStatus;
  } else if (first == "GET_INFO") {
    request.kind = TRequest::Kind::kGetInfo;
  }
  return request;
}

TString TXmlCommandPort::MakeReply(const char* tag, const char* value) {
  return TString::Formatted("<%s>%s</%s>", tag, value, tag);
}

bool TXmlCommandPort::HandleRequest(const char* bytes, int count) {
  if (bytes == nullptr || count <= 0 || count > kMaxRequest) return true;
  std::string text;
  Decipher(m_key, std::string_view(bytes, static_cast<std::size_t>(count)), text);
  const TRequest request = ParseRequest(text);
  if (request.kind != TRequest::Kind::kNone) m_lastCommand = NowSeconds();
  switch (request.kind) {
    case TRequest::Kind::kLogon:
      Logon(request);
      break;
    case TRequest::Kind::kStatus:
      SendReply(m_loggedOn ? MakeReply("STATUS", "OK")
                           : MakeReply("ERROR", "No user loged on."));
      break;
    case TRequest::Kind::kGetInfo:
      if (m_loggedOn) {
        SendInfo(m_userName, m_password);
      } else {
        SendReply(MakeReply("ERROR", "No user loged on."));
      }
      break;
    case TRequest::Kind::kNone:
      // Garbage (a wrong key, a message cut in two) or an unknown request: no answer.
      break;
  }
  return true;
}

void TXmlCommandPort::Logon(const TRequest& request) {
  const std::string address = GetPeerAddress().Str();
  // Guessing is slowed per address, across connections: after a few failures an attempt
  // within the back-off is refused unchecked. The one serving thread cannot wait it out as
  // the web login does.
  if (m_throttle != nullptr && m_throttle->GetDelayLeft(address).count() > 0) {
    ++m_failedLogons;
    SendReply(MakeReply("ERROR", "Invalid username or password."));
    if (m_failedLogons >= kMaxFailedLogons) TListenSocket::Close();
    return;
  }
  bool found = false;
  if (!request.userName.IsEmpty() && !request.password.IsEmpty()) {
    TListLocks operators(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
    if (!operators.Lock(IClientContext::kLockTimeoutMs)) return;
    found = m_context.FindOperatorByLogin(request.userName.CStr(), request.password.CStr()) !=
            nullptr;
  }
  if (found) {
    if (m_throttle != nullptr) m_throttle->RecordSuccess(address);
    m_loggedOn = true;
    m_userName = request.userName;
    m_password = request.password;
    SendReply(MakeReply("STATUS", "OK"));
    return;
  }
  // The address only: the name and above all the password stay out of the log.
  if (m_throttle != nullptr) m_throttle->RecordFailure(address);
  ++m_failedLogons;
  m_context.LogSystemMessage(
      TString::Formatted("XML server: invalid log-on from %s", GetPeerAddress().CStr()), 0);
  SendReply(MakeReply("ERROR", "Invalid username or password."));
  // Guessing passwords costs a new connection every few tries.
  if (m_failedLogons >= kMaxFailedLogons) TListenSocket::Close();
}

bool TXmlCommandPort::SendReply(const TString& text) {
  std::string out;
  const int length = Encipher(m_key, text.View(), out);
  return Send(out.data(), length) == length;
}

void TXmlCommandPort::SendInfo(const TString& userName, const TString& password) {
  std::vector<uint32_t> groupIds;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                             {TListLocks::kOperatorGroups, TListLocks::kRead}});
    if (!locks.Lock(IClientContext::kLockTimeoutMs)) return;
    const TOperator* op = m_context.FindOperatorByLogin(userName.CStr(), password.CStr());
    if (op == nullptr) {
      locks.Unlock();
      SendReply(MakeReply("ERROR", "Invalid username or password."));
      return;
    }
    for (int i = 0; i < m_context.GetOperatorGroupCount(); ++i) {
      const TOperatorGroup* group = m_context.GetOperatorGroup(i);
      if (group->ContainsOperator(op->GetId())) groupIds.push_back(group->GetId());
    }
  }
  TString xml;
  for (uint32_t id : groupIds) {
    if (!m_context.GetObjectsXml(xml, id)) return;
  }
  if (!xml.IsEmpty()) SendReply(xml);
}

}  // namespace ov
