// Free space on a volume, in place of the Windows free-disk-space query. The query on a
// Windows share (\\host\share\) needs the Windows file-sharing client, which this platform
// lacks: it is refused here, in one place. Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Error.h"

namespace ov::platform {

// Bytes free to the calling (unprivileged) account on the volume that holds `path`; on
// failure the error of statvfs, with bytesFree set to 0.
Error GetFreeDiskSpace(const std::string& path, uint64_t& bytesFree);

struct DiskSpace {
  uint64_t freeBytes = 0;   // free to the calling account, as GetFreeDiskSpace
  uint64_t totalBytes = 0;  // the volume's size
  uint64_t volumeId = 0;    // the same for two paths on one volume
};
// The free and total space of the volume that holds `path`; on failure the error of statvfs,
// with every figure 0.
Error GetDiskSpace(const std::string& path, DiskSpace& space);

inline constexpr const char* kShareDiskSpaceNotSupported =
    "Free space of a Windows share is not supported on this platform";
// Bytes free to the calling account on a Windows share (\\host\share\ as a path): always
// ENOTSUP with kShareDiskSpaceNotSupported as its whole text, bytesFree 0.
Error GetShareFreeSpace(const std::string& sharePath, uint64_t& bytesFree);

}  // namespace ov::platform
