#include "clients/SmtpText.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

namespace ov {

size_t FindSmtpReplyEnd(std::string_view text) {
  size_t start = 0;
  for (;;) {
    const size_t lineFeed = text.find('\n', start);
    if (lineFeed == std::string_view::npos) return 0;
    const std::string_view line = text.substr(start, lineFeed - start);
    if (line.size() < 4 || line[3] != '-') return lineFeed + 1;
    start = lineFeed + 1;
  }
}

bool IsNegativeSmtpReply(std::string_view reply) {
  return !reply.empty() && (reply[0] == '4' || reply[0] == '5');
}

std::string ToSmtpData(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  bool lineStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one line end; a lone CR or LF is one as well.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
      lineStart = true;
      continue;
    }
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = false;
  }
  return out;
}

std::string EncodeBase64Lines(const std::vector<uint8_t>& data) {
  std::string encoded;
  // The encoder would end even no data with a line break.
  if (data.empty()) return encoded;
  CryptoPP::Base64Encoder encoder(new CryptoPP::StringSink(encoded), true, 72);
  encoder.Put(data.data(), data.size());
  encoder.MessageEnd();
  return encoded;
}

}  // namespace ov
