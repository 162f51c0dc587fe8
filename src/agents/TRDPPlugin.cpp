#include "agents/TRDPPlugin.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TRDPPlugin::kDeclaration = {"RDP 5.0 Agent",
                                                                  "RDP 5.0",
                                                                  "sym_rdp.gif",
                                                                  "txt_rdp.gif",
                                                                  "doc.xsi?docpage=273.htm",
                                                                  211,
                                                                  3389,
                                                                  327,
                                                                  nullptr,
                                                                  false,
    nullptr};

TRDPPlugin::TRDPPlugin() : TTcpServicePlugin(kDeclaration) {}

bool TRDPPlugin::Test(bool regular) {
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  return Passed(LanguageString(kPassedText));
}

}  // namespace ov
