// Reads arbitrary bytes as what a mail server sends the SMTP client (the network is not
// trusted) and checks the reply reading against a plain line-by-line reading of the same
// bytes; the same bytes as mail text check the DATA shaping (CR LF line ends, no line that
// could end the data early).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/SmtpText.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Replies read one after the other, as the client does across its steps.
  std::string_view rest = text;
  while (const size_t end = ov::FindSmtpReplyEnd(rest)) {
    Check(end <= rest.size());
    const std::string_view reply = rest.substr(0, end);
    Check(reply.back() == '\n');
    // Every line but the last continues the reply ("xyz-"); the last does not.
    size_t start = 0;
    for (;;) {
      const size_t lineFeed = reply.find('\n', start);
      Check(lineFeed != std::string_view::npos);
      const std::string_view line = reply.substr(start, lineFeed - start);
      const bool last = lineFeed + 1 == reply.size();
      Check(last == (line.size() < 4 || line[3] != '-'));
      if (last) break;
      start = lineFeed + 1;
    }
    (void)ov::IsNegativeSmtpReply(reply);
    // More bytes never change where a whole reply ends.
    Check(ov::FindSmtpReplyEnd(std::string(reply) + "250 x\r\n") == end);
    rest.remove_prefix(end);
  }
  // What is left holds no whole reply: no line end, or only continued lines.
  size_t start = 0;
  for (size_t lineFeed; (lineFeed = rest.find('\n', start)) != std::string_view::npos;
       start = lineFeed + 1) {
    const std::string_view line = rest.substr(start, lineFeed - start);
    Check(line.size() >= 4 && line[3] == '-');
  }

  const std::string shaped = ov::ToSmtpData(text);
  for (size_t i = 0; i < shaped.size(); ++i) {
    if (shaped[i] == '\n') Check(i > 0 && shaped[i - 1] == '\r');
    if (shaped[i] == '\r') Check(i + 1 < shaped.size() && shaped[i + 1] == '\n');
  }
  // The end-of-data line cannot appear inside: a line of one period was doubled.
  Check(shaped.find("\r\n.\r\n") == std::string::npos);
  Check(shaped != "." && shaped.rfind(".\r\n", 0) != 0);
  return 0;
}
