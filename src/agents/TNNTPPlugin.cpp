#include "agents/TNNTPPlugin.h"

#include "agents/ServiceReplies.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TNNTPPlugin::kDeclaration = {"NNTP Agent",
                                                                   "NNTP",
                                                                   "sym_server.gif",
                                                                   "txt_nntp.gif",
                                                                   "doc.xsi?docpage=268.htm",
                                                                   389,
                                                                   119,
                                                                   390,
                                                                   nullptr,
                                                                   false,
                                                                   nullptr};

TNNTPPlugin::TNNTPPlugin() : TTcpServicePlugin(kDeclaration) {}

bool TNNTPPlugin::Test(bool regular) {
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  socket.SetNonBlocking();
  TString greeting;
  ReceiveGreeting(socket, greeting, HasCompleteCodeReply, kGreetingBytes, kGreetingWait);
  if (!IsNewsGreeting(greeting.View())) {
    return Failed(regular, LanguageString(kUnexpectedGreetingText));
  }
  // Ends the session politely; the reply is not waited for.
  SendText(socket, "QUIT\r\n");
  return Passed(LanguageString(kPassedText));
}

}  // namespace ov
