// The chunked transfer coding of HTTP/1.1 (RFC 9112, 7.1): the server sends a page in chunks
// while it renders (AppendChunk, kLastChunk), and the clients of this repository (the test
// clients, the benchmarks) read such a body back with TChunkedReader. Stateless functions and
// a reader owned by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// Ends a chunked body: a chunk of size 0 and no trailer fields.
inline constexpr std::string_view kLastChunk = "0\r\n\r\n";

// Appends `data` as one chunk (hex size, CR LF, the bytes, CR LF); nothing for empty data,
// since an empty chunk would end the body.
void AppendChunk(std::string& out, std::string_view data);
// Appends the size line of a chunk of `size` bytes (hex size, CR LF): a sender that writes
// the bytes from where they are follows them with CR LF itself.
void AppendChunkSize(std::string& out, size_t size);

// Reads a chunked body as its bytes arrive, in pieces of any size. Refuses what no sound
// server sends: a size line that is not hex or longer than kMaxLine, a size beyond kMaxChunk,
// a chunk not followed by CR LF, a trailer longer than kMaxLine per line.
class TChunkedReader {
 public:
  static constexpr size_t kMaxLine = 1024;
  static constexpr uint64_t kMaxChunk = uint64_t{1} << 40;

  enum class TState { kReading, kDone, kMalformed };

  // Takes bytes from the front of `data` and appends the body's own bytes to `body` (null:
  // they are counted only). Returns how many bytes of `data` it used: all of them while the
  // body goes on, those up to the end of the body once it is done (a following response
  // stays), none once it is malformed.
  size_t Feed(std::string_view data, std::string* body);

  TState GetState() const { return m_state; }
  bool IsDone() const { return m_state == TState::kDone; }
  bool IsMalformed() const { return m_state == TState::kMalformed; }
  // The body's bytes so far.
  uint64_t GetBodySize() const { return m_bodySize; }

 private:
  enum class TPart { kSize, kData, kDataEnd, kTrailer };
  // A complete line in m_line (without its CR LF) for the size or a trailer.
  void TakeLine();

  TState m_state = TState::kReading;
  TPart m_part = TPart::kSize;
  std::string m_line;
  uint64_t m_left = 0;  // bytes of the current chunk still to come
  uint64_t m_bodySize = 0;
};

}  // namespace ov
