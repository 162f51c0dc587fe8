#include "web/ChunkedBody.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace ov {

void AppendChunkSize(std::string& out, size_t size) {
  char line[24];
  const int length = std::snprintf(line, sizeof(line), "%zx\r\n", size);
  out.append(line, static_cast<size_t>(length));
}

void AppendChunk(std::string& out, std::string_view data) {
  if (data.empty()) return;
  out.reserve(out.size() + 20 + data.size() + 2);
  AppendChunkSize(out, data.size());
  out.append(data);
  out.append("\r\n");
}

size_t TChunkedReader::Feed(std::string_view data, std::string* body) {
  size_t pos = 0;
  while (pos < data.size() && m_state == TState::kReading) {
    switch (m_part) {
      case TPart::kData: {
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(m_left, data.size() - pos));
        if (body != nullptr) body->append(data.substr(pos, take));
        pos += take;
        m_left -= take;
        m_bodySize += take;
        if (m_left == 0) m_part = TPart::kDataEnd;
        break;
      }
      case TPart::kDataEnd:
      case TPart::kSize:
      case TPart::kTrailer: {
        const char c = data[pos++];
        m_line.push_back(c);
        if (m_part == TPart::kDataEnd) {
          // Exactly CR LF behind the chunk's bytes.
          if (m_line.size() == 1 && c != '\r') m_state = TState::kMalformed;
          if (m_line.size() == 2) {
            if (c != '\n') {
              m_state = TState::kMalformed;
            } else {
              m_line.clear();
              m_part = TPart::kSize;
            }
          }
          break;
        }
        if (m_line.size() > kMaxLine + 2) {
          m_state = TState::kMalformed;
          break;
        }
        if (c == '\n') {
          if (m_line.size() < 2 || m_line[m_line.size() - 2] != '\r') {
            m_state = TState::kMalformed;
            break;
          }
          m_line.resize(m_line.size() - 2);
          TakeLine();
          m_line.clear();
        }
        break;
      }
    }
  }
  return m_state == TState::kMalformed ? 0 : pos;
}

void TChunkedReader::TakeLine() {
  if (m_part == TPart::kTrailer) {
    // Trailer fields are skipped; the empty line ends the body.
    if (m_line.empty()) m_state = TState::kDone;
    return;
  }
  // The size in hex, then optional extensions after ';' (ignored).
  const std::string_view line(m_line);
  const std::string_view digits = line.substr(0, line.find(';'));
  size_t end = digits.size();
  while (end > 0 && (digits[end - 1] == ' ' || digits[end - 1] == '\t')) --end;
  if (end == 0) {
    m_state = TState::kMalformed;
    return;
  }
  uint64_t size = 0;
  const char* last = digits.data() + end;
  const auto [stop, error] = std::from_chars(digits.data(), last, size, 16);
  if (error != std::errc() || stop != last || size > kMaxChunk) {
    m_state = TState::kMalformed;
    return;
  }
  m_left = size;
  m_part = size == 0 ? TPart::kTrailer : TPart::kData;
}

}  // namespace ov
