#include "agents/TTcpServicePlugin.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "agents/ServiceReplies.h"
#include "core/TFirstConnect.h"
#include "core/TPropertyPageList.h"
#include "foundation/LineBreaks.h"

namespace ov {

TTcpServicePlugin::TTcpServicePlugin(const TDeclaration& declaration)
    : TTavrixPlugin(kServiceFlags), m_declaration(declaration) {
  SetName(declaration.displayName);
  SetPort(declaration.port);
  SetTypeName(declaration.typeName);
  SetIcon(declaration.icon);
  SetTextIcon(declaration.textIcon);
  SetHelpPage(declaration.helpPage);
  SetDescriptionText(declaration.descriptionText);
}

void TTcpServicePlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(m_declaration.pageTitle != nullptr ? TString(m_declaration.pageTitle)
                                                   : LanguageText(m_declaration.pageTitleText));
  TPropertyGroup group;
  if (m_declaration.logonFields) AddLogonFields(group, false);
  AddPortField(group, m_declaration.portLabel, m_declaration.portHelp);
  AddOwnFields(group);
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TTcpServicePlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                            bool store) {
  if (m_declaration.logonFields && !ParseServiceLogonFields(form, error, store)) return false;
  return ParsePortField(form, error, store);
}

bool TTcpServicePlugin::Passed(const TString& text) {
  SetResultText(text);
  return true;
}

bool TTcpServicePlugin::Failed(bool regular, const TString& text) {
  if (regular) AddError(text);
  SetResultText(text);
  return false;
}

bool TTcpServicePlugin::Passed(const char* text) {
  SetResultText(text);
  return true;
}

bool TTcpServicePlugin::Failed(bool regular, const char* text) {
  if (regular) AddError(TString(text));
  SetResultText(text);
  return false;
}

bool TTcpServicePlugin::GetFirstConnect(TFirstConnect& connect) const {
  if (GetOwner() == nullptr || GetPort() > 0xFFFF || !ConnectsFirst(connect.keepAlive)) {
    return false;
  }
  const TString host = GetHostAddress();
  const auto port = static_cast<uint16_t>(GetPort());
  if (!TSocket::NumericPeer(host, port, connect.peer)) {
    // What TSocket::Connect would look up: a name; anything else fails there as it is.
    if (!TSocket::IsHostName(host)) return false;
    connect.hostName = host.Str();
    connect.port = port;
  }
  connect.timeout = GetConnectTimeout();
  return true;
}

std::chrono::milliseconds TTcpServicePlugin::GetFirstAnswerWait() const {
  const std::chrono::milliseconds kindWait = GreetingFirst();
  if (kindWait.count() <= 0) return kindWait;
  return m_greetingWait.count() > 0 ? m_greetingWait : kindWait;
}

bool TTcpServicePlugin::ConnectSocket(TSocket& socket, bool keepAliveFirst) {
  m_greetingBy.reset();
  m_greetingReady = false;
  if (GetOwner() == nullptr || GetPort() > 0xFFFF) return false;
  const TString host = GetHostAddress();
  const auto port = static_cast<uint16_t>(GetPort());
  platform::SocketAddress peer;
  // Made ahead on the test road's readiness loop while this test held no thread (the name
  // looked up there too).
  std::unique_ptr<TFirstConnect> ahead;
  if (TSocket::NumericPeer(host, port, peer)) {
    ahead = TFirstConnect::Take(peer);
  } else if (TSocket::IsHostName(host)) {
    ahead = TFirstConnect::TakeNamed(host.Str(), port);
  }
  if (ahead) {
    if (!ahead->error && ahead->answerWait.count() > 0) {
      m_greetingBy = ahead->answerBy;
      m_greetingReady = ahead->answered;
    }
    // A name that could not be resolved leaves no peer: the connect fails as it would here.
    return socket.AdoptConnection(std::move(ahead->stream), ahead->error, ahead->peer);
  }
  if (!socket.Create(GetPort(), TSocket::kTcp)) return false;
  if (keepAliveFirst) socket.SetKeepAlive(true);
  socket.SetConnectTimeout(GetConnectTimeout());
  return socket.Connect(GetHostAddress(), static_cast<uint16_t>(GetPort()));
}

int TTcpServicePlugin::ReceiveText(TSocket& socket, TString& text, int size, int seconds) {
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  const int count = socket.ReceiveTimeout(buffer.data(), size, seconds);
  text = count > 0 ? TString(std::string(buffer.data(), static_cast<size_t>(count))) : TString();
  return count;
}

int TTcpServicePlugin::ReceiveUntilLine(TSocket& socket, TString& text, const char* prefix,
                                        int size, int seconds) {
  const std::string_view wanted(prefix);
  return ReceiveUntil(
      socket, text,
      [wanted](std::string_view received) { return HasCompleteLineStartingWith(received, wanted); },
      size, std::chrono::seconds(seconds));
}

int TTcpServicePlugin::ReceiveUntil(TSocket& socket, TString& text,
                                    const std::function<bool(std::string_view)>& complete,
                                    int size, std::chrono::milliseconds wait) {
  std::string received;
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (static_cast<int>(received.size()) < size && !complete(received)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (!socket.WaitReadableFor(left)) break;
    const int room = size - static_cast<int>(received.size());
    const int count = socket.ReceiveTimeout(buffer.data(), room, 0);
    if (count < 0) {
      text = TString(std::move(received));
      return -1;
    }
    if (count == 0) break;
    received.append(buffer.data(), static_cast<size_t>(count));
  }
  const int total = static_cast<int>(received.size());
  text = TString(std::move(received));
  return total;
}

int TTcpServicePlugin::ReceiveGreeting(TSocket& socket, TString& text,
                                       const std::function<bool(std::string_view)>& complete,
                                       int size, std::chrono::milliseconds kindWait) {
  std::chrono::milliseconds wait = m_greetingWait.count() > 0 ? m_greetingWait : kindWait;
  if (m_greetingBy) {
    // The loop waited already: the greeting's time is not given twice. An answer that came
    // in time is read even when the worker took it up at the wait's very end.
    wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        *m_greetingBy - std::chrono::steady_clock::now());
    wait = std::max(wait, std::chrono::milliseconds(m_greetingReady ? 1 : 0));
    m_greetingBy.reset();
  }
  return ReceiveUntil(socket, text, complete, size, wait);
}

bool TTcpServicePlugin::TakeFirstAnswerWaited() {
  const bool waited = m_greetingBy.has_value();
  m_greetingBy.reset();
  return waited;
}

bool TTcpServicePlugin::SendText(TSocket& socket, const TString& text) {
  int sent = 0;
  while (sent < text.GetLength()) {
    const int count = socket.Send(text.CStr() + sent, text.GetLength() - sent);
    if (count <= 0) return false;
    sent += count;
  }
  return true;
}

bool TTcpServicePlugin::CheckLogonValues(TString& error) const {
  if (HasLineBreakOrNul(GetUserName().View())) {
    error = kUserControl;
    return false;
  }
  if (HasLineBreakOrNul(GetPassword().View())) {
    error = kPasswordControl;
    return false;
  }
  return true;
}

}  // namespace ov
