#include "testing/TSnmpdPeer.h"

namespace ov {

TSnmpdPeer::TSnmpdPeer(const std::string& readOnlyCommunity,
                       const std::string& readWriteCommunity)
    : TScriptedPeer("snmpd", "", "", {readOnlyCommunity, readWriteCommunity}) {
  Start();
}

}  // namespace ov
