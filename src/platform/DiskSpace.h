// Free space on a volume, in place of the Windows free-disk-space query. Stateless and
// thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Error.h"

namespace ov::platform {

// Bytes free to the calling (unprivileged) account on the volume that holds `path`; on
// failure the error of statvfs, with bytesFree set to 0.
Error GetFreeDiskSpace(const std::string& path, uint64_t& bytesFree);

}  // namespace ov::platform
