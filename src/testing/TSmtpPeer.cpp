#include "testing/TSmtpPeer.h"

namespace ov {

TSmtpPeer::TSmtpPeer() : TScriptedPeer("exim", "", "") { Start(); }

}  // namespace ov
