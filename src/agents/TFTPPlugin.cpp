#include "agents/TFTPPlugin.h"

#include "agents/ServiceReplies.h"
#include "clients/TFtpClient.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TFTPPlugin::kDeclaration = {
    "FTP Agent", "FTP", "sym_ftp.gif",          "txt_ftp.gif", "doc.xsi?docpage=261.htm", 208,
    21,          0,     "FTP agent properties", true,
    nullptr};

TFTPPlugin::TFTPPlugin() : TTcpServicePlugin(kDeclaration) {}

bool TFTPPlugin::Test(bool regular) {
  if (GetUserName().IsEmpty() && GetPassword().IsEmpty()) {
    TSocket socket;
    if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
    socket.SetNonBlocking();
    TString greeting;
    ReceiveGreeting(socket, greeting, HasCompleteCodeReply, kGreetingBytes, kGreetingWait);
    if (!IsReadyGreeting(greeting.View()))
      return Failed(regular, LanguageString(kUnexpectedGreetingText));
    return Passed(kGreetingPassed);
  }
  TString refusal;
  if (!CheckLogonValues(refusal)) return Failed(regular, refusal);
  if (GetOwner() == nullptr || GetPort() > 0xFFFF) {
    return Failed(regular, LanguageString(kConnectFailedText));
  }
  TFtpClient client;
  switch (client.Login(GetHostAddress(), static_cast<uint16_t>(GetPort()), GetUserName(),
                       GetPassword(), GetConnectTimeout())) {
    case TFtpClient::TResult::kOk:
      return Passed(kLoginPassed);
    case TFtpClient::TResult::kLoginDenied:
      return Failed(regular, kLoginDenied);
    case TFtpClient::TResult::kConnectFailed:
      return Failed(regular, LanguageString(kConnectFailedText));
    case TFtpClient::TResult::kFailed:
      break;
  }
  return Failed(regular, client.GetErrorText());
}

}  // namespace ov
