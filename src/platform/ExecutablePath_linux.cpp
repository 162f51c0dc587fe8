#include "platform/ExecutablePath.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ov::platform {

Error GetExecutablePath(std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      return Error::FromErrno("readlink", "/proc/self/exe", errno);
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      path.assign(buffer.data(), static_cast<std::size_t>(length));
      return {};
    }
    // The link may have been cut to the buffer: try again with more room.
    buffer.resize(buffer.size() * 2);
  }
}

Error GetExecutableFolder(std::string& folder) {
  std::string path;
  if (Error error = GetExecutablePath(path)) {
    return error;
  }
  const std::size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string("/") : path.substr(0, slash + 1);
  return {};
}

}  // namespace ov::platform
