#include "platform/Error.h"

#include <cstring>

namespace ov::platform {

Error Error::WithReason(std::string_view call, std::string_view subject, int code,
                        std::string_view reason) {
  std::string text(call);
  if (!subject.empty()) {
    text += ' ';
    text += subject;
  }
  text += ": ";
  Error error(code, std::string());
  error.m_reasonAt = text.size();
  text += reason;
  error.m_text = std::move(text);
  return error;
}

Error Error::FromErrno(std::string_view call, std::string_view subject, int code) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not live in the buffer.
  return WithReason(call, subject, code, strerror_r(code, buffer, sizeof buffer));
}

}  // namespace ov::platform
