#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace ov::platform {

Error GetFreeDiskSpace(const std::string& path, uint64_t& bytesFree) {
  bytesFree = 0;
  struct statvfs info {};
  int result;
  do {
    result = ::statvfs(path.c_str(), &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Error::FromErrno("statvfs", path, errno);
  // f_bavail, not f_bfree: the blocks reserved for root are not free to the server.
  bytesFree = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
  return Error();
}

}  // namespace ov::platform
