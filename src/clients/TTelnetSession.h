// TTelnetSession: logs on to a host over Telnet, runs one command, collects its output and
// sends the exit commands. It knows the host's prompts by configured texts (the manager's
// Telnet settings), refuses every Telnet option but the host's echo, and gives each wait a
// window of 4 s of silence that restarts when data arrives. Made by the program's factory
// for the agents' Telnet path and the remote-command action; one session runs one Execute on
// one thread, no locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "clients/TSocket.h"
#include "clients/TTelnetParser.h"
#include "core/ITelnetSession.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TTelnetSession : public ITelnetSession {
 public:
  // The silence after which a wait ends.
  static constexpr std::chrono::seconds kSilenceWindow{4};
  static constexpr int kReceiveBytes = 65535;

  TTelnetSession();
  ~TTelnetSession() override;

  // Empties the four lists, then fills the login, password and command prompts from the
  // settings' comma-separated texts and takes their exit commands.
  void SetPrompts(const TProgramSettings& settings) override;
  // The same from the texts themselves; exit commands separated by "," or ";" (none: "exit").
  void SetPrompts(const TString& loginPrompts, const TString& passwordPrompts,
                  const TString& commandPrompts, const TString& exitCommands);
  // 0 the command ran, 1 no socket, 2 no connection, 3 log-on refused or timed out (also a
  // user name or password with CR, LF or NUL, refused before anything is sent), 4 a receive
  // error during log-on or no output at all.
  int Execute(const TString& host, uint32_t port, const TString& command,
              const TString& userName, const TString& password) override;
  TString GetOutput() const override { return m_output; }

 private:
  // Remembers the errno value of the last failed call, so a read that found nothing can be
  // told from a broken connection.
  class TSessionSocket : public TSocket {
   public:
    void OnError(int error) override { m_lastError = error; }
    int TakeLastError() { return std::exchange(m_lastError, 0); }

   private:
    int m_lastError = 0;
  };

  int Login();
  int RunCommand(const TString& command);
  // One read whose data is dropped (its Telnet commands are still answered).
  void DiscardRead();
  // Feeds received bytes to the parser; data bytes go to text. Sends the answers.
  void TakeBytes(const char* bytes, int count, std::string& text);
  void SendText(std::string_view text);
  // Whether the text holds any entry of the list, ignoring case; an empty list never matches.
  static bool ContainsAny(std::string_view text, const TPtrArray<TString>& list);
  // Whether the text ends with any entry of the list, ignoring case.
  static bool EndsWithAny(std::string_view text, const TPtrArray<TString>& list);
  static void FillList(TPtrArray<TString>& list, const TString& text, const char* delimiters);

  TPtrArray<TString> m_loginPrompts;
  TPtrArray<TString> m_passwordPrompts;
  TPtrArray<TString> m_commandPrompts;
  // Texts that mean the log-on was refused; nothing configures them.
  TPtrArray<TString> m_failureTexts;
  TString m_output;
  TString m_exitCommands{"exit"};
  TSessionSocket m_socket;
  TString m_userName;
  TString m_password;
  TTelnetParser m_parser;
};

}  // namespace ov
