#include "testing/TNnrpdPeer.h"

namespace ov {

TNnrpdPeer::TNnrpdPeer() : TScriptedPeer("nnrpd", "", "") { Start(); }

}  // namespace ov
