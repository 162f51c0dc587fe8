// Hands arbitrary bytes to the SMS text and number shaping, as alarm texts and operator
// records reach them: the text must come out without Ctrl-Z, ESC or NUL, within 138 bytes and
// without a UTF-8 character cut at its end; an accepted number may hold only a leading "+"
// and digits. Stricter checks of overlong forms are not made on either side.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/TTavrixSMSThread.h"
#include "foundation/TString.h"

namespace {

bool IsUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return false;
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string text = ov::TTavrixSMSThread::PrepareText(ov::TString(input)).Str();
  if (text.size() > ov::TTavrixSMSThread::kMaxTextBytes) std::abort();
  if (text.find_first_of(std::string("\x1A\x1B\0", 3)) != std::string::npos) std::abort();
  // Valid UTF-8 stays valid: the cut never leaves half a character.
  if (IsUtf8(input) && !IsUtf8(text)) std::abort();
  ov::TString number;
  if (ov::TTavrixSMSThread::NormaliseNumber(ov::TString(input), number)) {
    const std::string digits = number.Str();
    for (size_t i = 0; i < digits.size(); ++i) {
      const char c = digits[i];
      if (!(c >= '0' && c <= '9') && !(c == '+' && i == 0)) std::abort();
    }
  }
  return 0;
}
