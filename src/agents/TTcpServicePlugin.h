// TTcpServicePlugin: what the TCP service agents (FTP, POP3, IMAP4, SMTP, Telnet, RDP, ICA)
// share: their declaration (names, icons, help page, description, default port, flag word
// 11), a property form of one page with one group (the logon fields when the kind has them,
// then the port field), and the steps of their tests: connect a TSocket to the owner's
// address and the agent's port within the connect time-out, send and receive with
// time-outs, record the outcome. Each kind is its own class, registered under its own name
// with the base-class name "TTavrixPlugin"; this class has no record and is never made by
// name. Like every agent: one thread at a time (the caller holds the agent's lock, a test
// runs on its own working copy).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "clients/TSocket.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"
#include "platform/SocketAddress.h"

namespace ov {

class TPropertyGroup;

class TTcpServicePlugin : public TTavrixPlugin {
 public:
  // Active, tried by the auto-scan, no logon fields on the common form.
  static constexpr uint32_t kServiceFlags = kActive | kAutoScan | kNoLogonFields;
  // Language texts the probes share.
  static constexpr uint32_t kConnectFailedText = 0;
  static constexpr uint32_t kTransferFailedText = 1;
  static constexpr uint32_t kUnexpectedGreetingText = 2;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr const char* kUserControl = "Username can not contain CR, LF or NUL";
  static constexpr const char* kPasswordControl = "Password can not contain CR, LF or NUL";

  struct TDeclaration {
    const char* displayName;
    const char* typeName;
    const char* icon;
    const char* textIcon;
    const char* helpPage;
    uint32_t descriptionText;
    uint16_t port;
    // The form's page title: a language text, or the fixed title when one is given.
    uint32_t pageTitleText;
    const char* pageTitle;
    bool logonFields;
    // The port field's label; none: the common one.
    const char* portLabel;
    // The port field's help line; none: the common one (which speaks of a TCP port).
    const char* portHelp = nullptr;
  };

  explicit TTcpServicePlugin(const TDeclaration& declaration);

  void BuildPropertiesPage(TPropertyPageList* pages) override;
  // The logon fields (when the kind has them), then the port; the first failure is the
  // result.
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;

  // The connect the test begins with, for a kind that begins with ConnectSocket
  // (ConnectsFirst): the test road makes it ahead on its readiness loop, after resolving the
  // host's name there when it has one.
  bool GetFirstConnect(TFirstConnect& connect) const override;
  // The greeting wait (the one SetGreetingWait gave, else the kind's) for a kind whose test
  // reads the server's greeting first (GreetingFirst).
  std::chrono::milliseconds GetFirstAnswerWait() const override;

  // How long a test waits for the server's greeting, in place of the kind's own wait (tests
  // shorten it); 0: the kind's own. Not stored, not copied.
  void SetGreetingWait(std::chrono::milliseconds wait) { m_greetingWait = wait; }

 protected:
  // Whether this test begins with ConnectSocket (with keep-alive first or not); a kind
  // that connects otherwise, or not at once, says false (the base), and no connect is made
  // ahead for it: a connect the test would not use would still reach the host.
  virtual bool ConnectsFirst(bool& /*keepAlive*/) const { return false; }
  // The kind's greeting wait when its test, once connected (ConnectsFirst), reads the
  // server's greeting before it sends anything; 0 (the base): it does not.
  virtual std::chrono::milliseconds GreetingFirst() const { return {}; }
  // Fields a kind adds after the port field.
  virtual void AddOwnFields(TPropertyGroup& /*group*/) {}

  // The test's outcome: the result text; a failure is also recorded in the error log when
  // the test is a regular one.
  bool Passed(const TString& text);
  bool Failed(bool regular, const TString& text);
  // The same for a kept text (LanguageString): copied into the result text, no string made.
  bool Passed(const char* text);
  bool Failed(bool regular, const char* text);
  // Creates a TCP socket and connects it to the owner's address and the agent's port within
  // the connect time-out; keep-alive is switched on before connecting when asked.
  bool ConnectSocket(TSocket& socket, bool keepAliveFirst = false);
  // One receive of at most size bytes within seconds: -1 on an error, else the count, the
  // bytes in text (empty on time-out or a closed connection).
  static int ReceiveText(TSocket& socket, TString& text, int size, int seconds);
  // Receives until a line begins with prefix (case-insensitive), the connection closes or
  // the seconds pass, at most size bytes in all: -1 on an error, else the bytes received.
  static int ReceiveUntilLine(TSocket& socket, TString& text, const char* prefix, int size,
                              int seconds);
  // Receives until `complete` holds for all that came, the connection closes or the wait
  // ends, at most size bytes in all: -1 on an error (text keeps what came), else the count.
  // A reply may come in several segments, seconds apart: one read would judge a piece.
  static int ReceiveUntil(TSocket& socket, TString& text,
                          const std::function<bool(std::string_view)>& complete, int size,
                          std::chrono::milliseconds wait);
  // The greeting: ReceiveUntil with the kind's wait, or the one SetGreetingWait gave.
  // After a connect made ahead whose greeting was waited for on the loop, only the time left
  // of that wait.
  int ReceiveGreeting(TSocket& socket, TString& text,
                      const std::function<bool(std::string_view)>& complete, int size,
                      std::chrono::milliseconds kindWait);
  // True once when this test's connect was made ahead and its first answer waited for on the
  // loop (the whole wait, or until the socket turned readable); false otherwise.
  bool TakeFirstAnswerWaited();
  // Sends the whole text: false on an error.
  static bool SendText(TSocket& socket, const TString& text);
  // The stored logon values may go out on a command line: false with the refusal text when
  // one holds CR, LF or NUL.
  bool CheckLogonValues(TString& error) const;
  bool HasCredentials() const { return !GetUserName().IsEmpty() && !GetPassword().IsEmpty(); }

 private:
  const TDeclaration& m_declaration;
  std::chrono::milliseconds m_greetingWait{0};
  // The end of the greeting wait begun on the loop for this test's connect, and whether the
  // socket turned readable in it; none when the test connected itself.
  std::optional<std::chrono::steady_clock::time_point> m_greetingBy;
  bool m_greetingReady = false;
};

}  // namespace ov
