#include "platform/ComputerName.h"

#include <unistd.h>

#include <cerrno>

namespace ov::platform {

Error GetComputerName(std::string& name) {
  name.clear();
  // Host names are at most 64 bytes on Linux; the buffer leaves room for a terminator that
  // gethostname may omit when it truncates.
  char buffer[4096] = {};
  if (::gethostname(buffer, sizeof(buffer) - 1) != 0) {
    return Error::FromErrno("gethostname", "", errno);
  }
  name = buffer;
  return Error();
}

}  // namespace ov::platform
