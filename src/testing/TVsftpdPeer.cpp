#include "testing/TVsftpdPeer.h"

#include <string>
#include <vector>

namespace ov {

TVsftpdPeer::TVsftpdPeer(const std::string& user, const std::string& password, bool writable)
    : TScriptedPeer("vsftpd", user, password,
                    writable ? std::vector<std::string>{"writable"} : std::vector<std::string>{}) {
  Start();
}

}  // namespace ov
