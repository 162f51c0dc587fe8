#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace ov::platform {

Error GetDiskSpace(const std::string& path, DiskSpace& space) {
  space = DiskSpace{};
  struct statvfs info {};
  int result;
  do {
    result = ::statvfs(path.c_str(), &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Error::FromErrno("statvfs", path, errno);
  const auto blockSize = static_cast<uint64_t>(info.f_frsize);
  // f_bavail, not f_bfree: the blocks reserved for root are not free to the server.
  space.freeBytes = static_cast<uint64_t>(info.f_bavail) * blockSize;
  space.totalBytes = static_cast<uint64_t>(info.f_blocks) * blockSize;
  space.volumeId = static_cast<uint64_t>(info.f_fsid);
  return Error();
}

Error GetFreeDiskSpace(const std::string& path, uint64_t& bytesFree) {
  DiskSpace space;
  Error error = GetDiskSpace(path, space);
  bytesFree = space.freeBytes;
  return error;
}

Error GetShareFreeSpace(const std::string&, uint64_t& bytesFree) {
  bytesFree = 0;
  return Error(ENOTSUP, kShareDiskSpaceNotSupported);
}

}  // namespace ov::platform
