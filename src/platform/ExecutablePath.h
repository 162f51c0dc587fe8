// The path of the running executable and its folder, the program's root folder (in place of
// the module file name). Thread-safe.
#pragma once

#include <string>

#include "platform/Error.h"

namespace ov::platform {

// The absolute path of the executable file (from /proc/self/exe).
Error GetExecutablePath(std::string& path);
// The folder of the executable, ending in exactly one '/'.
Error GetExecutableFolder(std::string& folder);

}  // namespace ov::platform
