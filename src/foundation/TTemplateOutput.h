// TTemplateOutput: where the template engine writes a render. Either a string it grows (the
// whole page, for callers that want it whole) or a buffer of a set size handed to a sink each
// time it fills, so that a long page never lies in memory at once (the web server sends each
// part as it comes). Owned by the one thread that renders; not thread-safe.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace ov {

class TTemplateOutput {
 public:
  // Takes each filled buffer; false when nothing more is wanted (the reader is gone): the
  // output stops then, drops what follows, and the engine ends the render early.
  using TSink = std::function<bool(std::string_view)>;

  // Appends everything to `text`.
  explicit TTemplateOutput(std::string& text) : m_text(&text) {}
  // Hands the sink every `bufferSize` bytes or so (a single longer append goes whole); what
  // is left at the end of the render stays in Buffer() until Flush.
  TTemplateOutput(size_t bufferSize, TSink sink)
      : m_limit(bufferSize == 0 ? 1 : bufferSize), m_sink(std::move(sink)) {
    // Room for a full buffer and the append that fills it, mostly: a longer one grows it.
    m_capacity = m_limit + kSlack;
    m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
  }
  TTemplateOutput(const TTemplateOutput&) = delete;
  TTemplateOutput& operator=(const TTemplateOutput&) = delete;

  // Inlined into the engine's loop: a call per piece was a tenth of a long page.
  [[gnu::always_inline]] void Append(std::string_view text) {
    if (m_text != nullptr) {
      m_text->append(text);
      return;
    }
    if (m_stopped) return;
    // A page is written in tens of thousands of short pieces: they are copied in place,
    // without a call, where they fit.
    if (text.size() <= m_capacity - m_used) {
      CopyBytes(m_buffer.get() + m_used, text.data(), text.size());
      m_used += text.size();
    } else {
      Grow(text);
    }
    if (m_used >= m_limit) Flush();
  }
  // Hands what the buffer holds to the sink (nothing to do for a growing string).
  [[gnu::noinline]] void Flush() {
    if (m_text != nullptr || m_used == 0 || m_stopped) return;
    m_stopped = !m_sink(std::string_view(m_buffer.get(), m_used));
    ++m_flushes;
    m_used = 0;
  }
  // Room for `more` bytes: only a growing string takes it (a buffer has its size).
  void Reserve(size_t more) {
    if (m_text == nullptr) return;
    if (m_text->capacity() - m_text->size() < more) m_text->reserve(m_text->size() + more);
  }

  bool IsStopped() const { return m_stopped; }
  // How often the sink was called: 0 while the whole render still lies in Buffer().
  size_t GetFlushCount() const { return m_flushes; }
  // The growing string, or what the buffer holds now.
  std::string_view Buffer() const {
    return m_text != nullptr ? std::string_view(*m_text) : std::string_view(m_buffer.get(), m_used);
  }

 private:
  static constexpr size_t kSlack = 4096;

  // The first and last `kWidth` bytes of n (kWidth <= n <= 2 * kWidth), both read before
  // either is written, so that the two moves may overlap.
  template <size_t kWidth>
  static void CopyEnds(char* to, const char* from, size_t n) {
    char head[kWidth];
    char tail[kWidth];
    std::memcpy(head, from, kWidth);
    std::memcpy(tail, from + n - kWidth, kWidth);
    std::memcpy(to, head, kWidth);
    std::memcpy(to + n - kWidth, tail, kWidth);
  }

  // Up to 32 bytes by two overlapping moves each way, the rest by memcpy.
  static void CopyBytes(char* to, const char* from, size_t n) {
    if (n >= 16 && n <= 32) {
      CopyEnds<16>(to, from, n);
    } else if (n >= 8 && n < 16) {
      CopyEnds<8>(to, from, n);
    } else if (n >= 4 && n < 8) {
      CopyEnds<4>(to, from, n);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 32) {
      std::memcpy(to, from, n);
    }
  }

  // An append longer than the room left: the buffer grows to hold it whole.
  [[gnu::noinline]] void Grow(std::string_view text) {
    const size_t capacity = m_used + text.size() + kSlack;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(buffer.get(), m_buffer.get(), m_used);
    std::memcpy(buffer.get() + m_used, text.data(), text.size());
    m_buffer = std::move(buffer);
    m_capacity = capacity;
    m_used += text.size();
  }

  std::string* m_text = nullptr;  // the growing string; null for a buffer
  std::unique_ptr<char[]> m_buffer;
  size_t m_capacity = 0;
  size_t m_used = 0;
  size_t m_limit = std::numeric_limits<size_t>::max();
  TSink m_sink;
  bool m_stopped = false;
  size_t m_flushes = 0;
};

}  // namespace ov
