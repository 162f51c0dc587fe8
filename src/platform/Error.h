// The result of a platform call: no error, or an error number with a text that names the
// failing call and the path or address it was given ("open /etc/x: Permission denied").
// A plain value; copyable; not shared between threads.
#pragma once

#include <string>
#include <string_view>

namespace ov::platform {

class Error {
 public:
  Error() = default;
  Error(int code, std::string text) : m_code(code), m_text(std::move(text)) {}

  // "<call> <subject>: <strerror(code)>", or "<call>: ..." without a subject.
  static Error FromErrno(std::string_view call, std::string_view subject, int code);
  // The same form with a reason of the caller's (a resolver's own text, say).
  static Error WithReason(std::string_view call, std::string_view subject, int code,
                          std::string_view reason);

  // True when this holds an error: `if (Error e = lock.Acquire(path)) ...`.
  explicit operator bool() const { return m_code != 0; }
  int Code() const { return m_code; }
  const std::string& Text() const { return m_text; }
  // The system's (or the resolver's) own words, without the call and the subject; the whole
  // text for an error made from a text of the caller's.
  std::string_view Reason() const { return std::string_view(m_text).substr(m_reasonAt); }

 private:
  int m_code = 0;
  std::string m_text;
  std::size_t m_reasonAt = 0;
};

}  // namespace ov::platform
