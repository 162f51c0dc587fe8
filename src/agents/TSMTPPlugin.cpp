#include "agents/TSMTPPlugin.h"

#include "agents/ServiceReplies.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TSMTPPlugin::kDeclaration = {
    "SMTP Agent", "SMTP", "sym_smtp.gif", "txt_smtp.gif", "doc.xsi?docpage=276.htm", 213, 25, 329,
    nullptr,      true,
    nullptr};

TSMTPPlugin::TSMTPPlugin() : TTcpServicePlugin(kDeclaration) {}

bool TSMTPPlugin::Test(bool regular) {
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  socket.SetKeepAlive(true);
  socket.SetNonBlocking();
  TString greeting;
  ReceiveGreeting(socket, greeting, HasCompleteCodeReply, kGreetingBytes, kGreetingWait);
  if (!IsReadyGreeting(greeting.View()))
    return Failed(regular, LanguageString(kUnexpectedGreetingText));
  // Ends the session politely; the reply is not waited for.
  SendText(socket, "QUIT\r\n");
  return Passed(LanguageString(kPassedText));
}

}  // namespace ov
