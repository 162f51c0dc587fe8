#include "testing/TTelnetdPeer.h"

namespace ov {

TTelnetdPeer::TTelnetdPeer(const std::string& user, const std::string& password)
    : TScriptedPeer("telnetd", user, password) {
  Start();
}

}  // namespace ov
