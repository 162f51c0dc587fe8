// The local computer's name, in place of the Windows computer-name query. Stateless and
// thread-safe.
#pragma once

#include <string>

#include "platform/Error.h"

namespace ov::platform {

// The host name of this machine; on failure the error of gethostname, with name empty.
Error GetComputerName(std::string& name);

}  // namespace ov::platform
