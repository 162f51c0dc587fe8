// The web server's start failure: carries one message of at most 255 characters, which the
// central manager logs. Plain value type.
#pragma once

#include <cstring>
#include <exception>
#include <string_view>

namespace ov {

class CQHException : public std::exception {
 public:
  explicit CQHException(std::string_view text) {
    const size_t n = text.size() < sizeof(m_text) - 1 ? text.size() : sizeof(m_text) - 1;
    std::memcpy(m_text, text.data(), n);
    m_text[n] = '\0';
  }
  const char* what() const noexcept override { return m_text; }

 private:
  char m_text[256];
};

}  // namespace ov
