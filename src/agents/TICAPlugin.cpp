#include "agents/TICAPlugin.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TICAPlugin::kDeclaration = {
    "ICA Agent", "ICA", "sym_ica.gif", "txt_ica.gif", "doc.xsi?docpage=263.htm",
    216,         1494,  338,           nullptr,       false,
    nullptr};

TICAPlugin::TICAPlugin() : TTcpServicePlugin(kDeclaration) {}

bool TICAPlugin::Test(bool regular) {
  TSocket socket;
  if (!ConnectSocket(socket, true)) return Failed(regular, LanguageString(kConnectFailedText));
  return Passed(LanguageString(kPassedText));
}

}  // namespace ov
