// Test helper: a Crypto++ sink that keeps each message it is given (the bytes up to a message
// end) as one string, for tests of filters that deliver messages (the SSH packet receiver).
// Header-only; one thread.
#pragma once

#include <cryptopp/simple.h>

#include <string>
#include <vector>

namespace ov {

class TMessageCollector : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  // The messages go to a vector the test owns, so the sink may be owned by the filter.
  explicit TMessageCollector(std::vector<std::string>& messages) : m_messages(messages) {}

  size_t Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool) override {
    m_current.append(reinterpret_cast<const char*>(bytes), length);
    if (messageEnd != 0) {
      m_messages.push_back(m_current);
      m_current.clear();
    }
    return 0;
  }

 private:
  std::vector<std::string>& m_messages;
  std::string m_current;
};

}  // namespace ov
