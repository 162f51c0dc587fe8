#include "platform/Error.h"

#include <cstring>

namespace ov::platform {

Error Error::FromErrno(std::string_view call, std::string_view subject, int code) {
  std::string text(call);
  if (!subject.empty()) {
    text += ' ';
    text += subject;
  }
  text += ": ";
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not live in the buffer.
  text += strerror_r(code, buffer, sizeof buffer);
  return Error(code, std::move(text));
}

}  // namespace ov::platform
