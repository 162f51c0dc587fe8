#include "foundation/TException.h"

#include <cstring>
#include <string_view>

namespace ov {

namespace {

TString Cut(const char* text) {
  if (text == nullptr) return TString();
  return TString(std::string_view(text, strnlen(text, TException::kMaxText)));
}

}  // namespace

TException::TException(const char* text, const char* file, uint32_t line)
    : m_text(Cut(text)), m_file(Cut(file)), m_line(line) {}

TException::TException(const TString& text, const char* file, uint32_t line)
    : TException(text.CStr(), file, line) {}

}  // namespace ov
