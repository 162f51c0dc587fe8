#include "testing/TDovecotPeer.h"

namespace ov {

TDovecotPeer::TDovecotPeer(const std::string& user, const std::string& password)
    : TScriptedPeer("dovecot", user, password) {
  Start();
}

}  // namespace ov
