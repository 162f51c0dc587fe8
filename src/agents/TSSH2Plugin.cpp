#include "agents/TSSH2Plugin.h"

#include "agents/AgentSshClient.h"
#include "agents/ServiceReplies.h"
#include "core/IAgentOwner.h"
#include "foundation/TLanguage.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TSSH2Plugin::kDeclaration = {
    "SSH2 Agent", "SSH2", "sym_ssh.gif", "txt_ssh2.gif", "doc.xsi?docpage=278.htm", 225, 22,
    368,          nullptr, true, "SSH2 port"};

TSSH2Plugin::TSSH2Plugin() : TTcpServicePlugin(kDeclaration) {}

bool TSSH2Plugin::Test(bool regular) {
  if (GetUserName().IsEmpty() || GetPassword().IsEmpty()) {
    TSocket socket;
    TString greeting;
    if (ConnectSocket(socket)) {
      socket.SetNonBlocking();
      // A server may send lines of its own before its version line (RFC 4253).
      ReceiveGreeting(
          socket, greeting,
          [](std::string_view text) { return HasCompleteLineStartingWith(text, "SSH-"); },
          kGreetingBytes, kGreetingWait);
    }
    if (greeting.View().find("SSH") == std::string_view::npos) {
      return Failed(regular, LanguageString(kUnexpectedGreetingText));
    }
    return Passed(LanguageString(kPassedText));
  }
  if (GetOwner() == nullptr) return Failed(regular, LanguageString(kUnexpectedGreetingText));
  TSshClient client(kAppName);
  PrepareAgentSshClient(client, *this);
  if (!client.Execute(std::string(GetHostAddress().View()), GetPort(),
                      std::string(GetUserName().View()), std::string(GetPassword().View()),
                      kCommand)) {
    return Failed(regular, TString::Formatted(LanguageText(kLoginFailedText).CStr(),
                                           client.m_sError.c_str()));
  }
  GetOwner()->SetHostTypeIfUnset(kUnixHostType);
  return Passed(LanguageString(kPassedText));
}

}  // namespace ov
