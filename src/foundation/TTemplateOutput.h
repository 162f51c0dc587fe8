// TTemplateOutput: where the template engine writes a render. Either a string it grows (the
// whole page, for callers that want it whole) or a buffer of a set size handed to a sink each
// time it fills, so that a long page never lies in memory at once (the web server sends each
// part as it comes). Owned by the one thread that renders; not thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace ov {

class TTemplateOutput {
 public:
  // Takes each filled buffer; false when nothing more is wanted (the reader is gone): the
  // output stops then, drops what follows, and the engine ends the render early.
  using TSink = std::function<bool(std::string_view)>;

  // Appends everything to `text`.
  explicit TTemplateOutput(std::string& text) : m_text(text) {}
  // Hands the sink every `bufferSize` bytes or so (a single longer append goes whole); what
  // is left at the end of the render stays in Buffer() until Flush.
  TTemplateOutput(size_t bufferSize, TSink sink)
      : m_text(m_own), m_limit(bufferSize == 0 ? 1 : bufferSize), m_sink(std::move(sink)) {
    m_own.reserve(m_limit);
  }
  TTemplateOutput(const TTemplateOutput&) = delete;
  TTemplateOutput& operator=(const TTemplateOutput&) = delete;

  void Append(std::string_view text) {
    if (m_stopped) return;
    m_text.append(text);
    if (m_text.size() >= m_limit) Flush();
  }
  // Hands what the buffer holds to the sink (nothing to do for a growing string).
  void Flush() {
    if (!m_sink || m_text.empty() || m_stopped) return;
    m_stopped = !m_sink(m_text);
    ++m_flushes;
    m_text.clear();
  }
  // Room for `more` bytes: only a growing string takes it (a buffer has its size).
  void Reserve(size_t more) {
    if (m_sink) return;
    if (m_text.capacity() - m_text.size() < more) m_text.reserve(m_text.size() + more);
  }

  bool IsStopped() const { return m_stopped; }
  // How often the sink was called: 0 while the whole render still lies in Buffer().
  size_t GetFlushCount() const { return m_flushes; }
  // The growing string, or what the buffer holds now.
  std::string& Buffer() { return m_text; }

 private:
  std::string m_own;
  std::string& m_text;
  size_t m_limit = std::numeric_limits<size_t>::max();
  TSink m_sink;
  bool m_stopped = false;
  size_t m_flushes = 0;
};

}  // namespace ov
