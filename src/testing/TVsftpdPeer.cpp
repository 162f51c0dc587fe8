#include "testing/TVsftpdPeer.h"

namespace ov {

TVsftpdPeer::TVsftpdPeer(const std::string& user, const std::string& password)
    : TScriptedPeer("vsftpd", user, password) {
  Start();
}

}  // namespace ov
