#include "agents/TPOP3Plugin.h"

#include "agents/ServiceReplies.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TPOP3Plugin::kDeclaration = {
    "POP3 Agent", "POP3", "sym_pop3.gif", "txt_pop3.gif", "doc.xsi?docpage=271.htm", 212, 110, 328,
    nullptr,      true,
    nullptr};

TPOP3Plugin::TPOP3Plugin() : TTcpServicePlugin(kDeclaration) {}

bool TPOP3Plugin::Test(bool regular) {
  TString refusal;
  if (HasCredentials() && !CheckLogonValues(refusal)) return Failed(regular, refusal);
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  socket.SetNonBlocking();
  TString reply;
  ReceiveGreeting(
      socket, reply, [](std::string_view text) { return HasCompleteLineStartingWith(text, ""); },
      kReplyBytes, kGreetingWait);
  if (!IsPop3Greeting(reply.View()))
    return Failed(regular, LanguageString(kUnexpectedGreetingText));
  SetResultText(LanguageText(kReadyText));
  if (HasCredentials()) {
    const struct {
      TString command;
      uint32_t refusedText;
    } kSteps[] = {
        {TString::Formatted("USER %s\r\n", GetUserName().CStr()), kUserRefusedText},
        {TString::Formatted("PASS %s\r\n", GetPassword().CStr()), kPasswordRefusedText},
        {TString("LIST\r\n"), kListRefusedText},
    };
    for (const auto& step : kSteps) {
      if (!SendText(socket, step.command)) {
        return Failed(regular, LanguageString(kTransferFailedText));
      }
      // LIST answers with several lines: the status line is what counts.
      ReceiveUntilLine(socket, reply, "", kReplyBytes, kReplySeconds);
      if (!IsPop3CommandOk(reply.View())) return Failed(regular, LanguageString(step.refusedText));
    }
    SetResultText(LanguageText(kLoggedInText));
  }
  // Leaves the server's session in order (it would otherwise log an aborted connection).
  if (SendText(socket, "QUIT\r\n")) ReceiveText(socket, reply, kReplyBytes, kReplySeconds);
  return true;
}

}  // namespace ov
