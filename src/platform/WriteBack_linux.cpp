#include "platform/WriteBack.h"

#include <fcntl.h>

#include <cerrno>

namespace ov::platform {

Error StartWriteBack(File& file, std::int64_t offset, std::int64_t length) {
  if (!file.IsOpen()) return Error::FromErrno("sync_file_range", file.GetPath(), EBADF);
  int result;
  do {
    result = ::sync_file_range(file.GetDescriptor(), static_cast<off64_t>(offset),
                               static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Error::FromErrno("sync_file_range", file.GetPath(), errno);
  return Error();
}

}  // namespace ov::platform
