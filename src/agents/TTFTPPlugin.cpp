#include "agents/TTFTPPlugin.h"

#include <cerrno>
#include <cstring>

namespace ov {

namespace {

// A read request (opcode 1) for the file "OVT" in octet mode.
constexpr char kReadRequest[12] = {0, 1, 'O', 'V', 'T', 0, 'o', 'c', 't', 'e', 't', 0};

// Keeps the error of the socket's last failed call.
class TNotingSocket : public TSocket {
 public:
  void OnError(int error) override { m_lastError = error; }
  int LastError() const { return m_lastError; }

 private:
  int m_lastError = 0;
};

}  // namespace

const TTcpServicePlugin::TDeclaration TTFTPPlugin::kDeclaration = {"TFTP agent",
                                                                   "TFTP",
                                                                   "sym_ftp.gif",
                                                                   "txt_tftp.gif",
                                                                   "doc.xsi?docpage=285.htm",
                                                                   227,
                                                                   69,
                                                                   370,
                                                                   nullptr,
                                                                   false,
                                                                   // TFTP runs over UDP.
                                                                   "UDP port",
                                                                   "The UDP port of the service."};

TTFTPPlugin::TTFTPPlugin() : TTcpServicePlugin(kDeclaration) {}

bool TTFTPPlugin::Test(bool regular) {
  TNotingSocket socket;
  // The destination is used as a dotted address: SendTo resolves no name, so a host name
  // fails here and nothing is sent.
  if (GetOwner() == nullptr || GetPort() > 0xFFFF || !socket.Create(0, TSocket::kUdp) ||
      socket.SendTo(kReadRequest, sizeof(kReadRequest), static_cast<uint16_t>(GetPort()),
                    GetHostAddress()) == -1) {
    return Failed(regular, LanguageString(kConnectFailedText));
  }
  char buffer[kReceiveSize];
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::memset(buffer, 0, sizeof(buffer));
    if (!socket.WaitReadable(1)) continue;
    uint16_t port = 0;
    TString sender;
    if (socket.ReceiveFrom(buffer, sizeof(buffer), port, sender) == -1) {
      // Nothing after all (EAGAIN, which is EWOULDBLOCK here), or a datagram too long for a
      // TFTP packet: wait for the next.
      const int error = socket.LastError();
      if (error == EAGAIN || error == EMSGSIZE) continue;
      return Failed(regular, LanguageString(kTransferFailedText));
    }
    if (buffer[0] != 0 || buffer[1] != 0) return Passed(LanguageString(kPassedText));
  }
  // A silent server is an outcome, not an error worth a log entry.
  SetResultText(kUnavailableText);
  return false;
}

}  // namespace ov
