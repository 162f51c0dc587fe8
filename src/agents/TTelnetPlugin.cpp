#include "agents/TTelnetPlugin.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TTelnetPlugin::kDeclaration = {"Telnet agent",
                                                                     "Telnet",
                                                                     "sym_telnet.gif",
                                                                     "txt_telnet.gif",
                                                                     "doc.xsi?docpage=283.htm",
                                                                     226,
                                                                     23,
                                                                     369,
                                                                     nullptr,
                                                                     false,
    nullptr};

TTelnetPlugin::TTelnetPlugin() : TTcpServicePlugin(kDeclaration) {}

bool TTelnetPlugin::Test(bool regular) {
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  socket.SetNonBlocking();
  TString answer;
  // Data, silence for 2 s and a closed connection all show a listening server. When the loop
  // waited those seconds already, the socket is read once without a further wait.
  const int seconds = TakeFirstAnswerWaited() ? 0 : kAnswerSeconds;
  if (ReceiveText(socket, answer, kAnswerBytes, seconds) < 0) {
    return Failed(regular, LanguageString(kTransferFailedText));
  }
  return Passed(LanguageString(kPassedText));
}

}  // namespace ov
