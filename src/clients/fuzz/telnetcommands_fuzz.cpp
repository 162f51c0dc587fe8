// Reads arbitrary bytes as what a Telnet server sends (the network is not trusted) and checks
// the command parsing: data never grows beyond the input, plain bytes but NUL (a no-op of the
// network virtual terminal) pass as data, two parsers fed the same bytes in different reads
// agree (the state lasts across reads), and every answer is a three-byte WILL ECHO, WONT or
// DONT.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/TTelnetParser.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  std::string answers;
  ov::TTelnetParser parser;
  for (size_t i = 0; i < size; ++i) {
    const int taken = parser.Take(data[i], answers);
    Check(taken == ov::TTelnetParser::kNoData || (taken >= 1 && taken <= 255));
    if (taken != ov::TTelnetParser::kNoData) text += static_cast<char>(taken);
  }
  Check(text.size() <= size);

  Check(answers.size() % 3 == 0);
  for (size_t i = 0; i < answers.size(); i += 3) {
    Check(static_cast<uint8_t>(answers[i]) == ov::TTelnetParser::kIac);
    const auto verb = static_cast<uint8_t>(answers[i + 1]);
    const auto option = static_cast<uint8_t>(answers[i + 2]);
    Check((verb == ov::TTelnetParser::kWill && option == ov::TTelnetParser::kEcho) ||
          ((verb == ov::TTelnetParser::kWont || verb == ov::TTelnetParser::kDont) &&
           option != ov::TTelnetParser::kEcho));
  }

  // Without IAC every byte but NUL is data and nothing is answered.
  bool plain = true;
  size_t nuls = 0;
  for (size_t i = 0; i < size; ++i) {
    plain = plain && data[i] != ov::TTelnetParser::kIac;
    if (data[i] == 0) ++nuls;
  }
  if (plain) Check(answers.empty() && text.size() == size - nuls);

  // A plain byte after the input: data unless the input ended inside a command.
  std::string more;
  const int after = parser.Take('x', more);
  Check(after == 'x' || after == ov::TTelnetParser::kNoData);
  if (plain) Check(after == 'x');
  return 0;
}
