#include "clients/ssh/SocketPipe.h"

#include <cerrno>
#include <string_view>

#include "clients/ssh/SshError.h"

namespace ov::SSH {

namespace {

constexpr std::size_t kReadSize = 16384;

}  // namespace

SocketSource::SocketSource(platform::TcpStream& stream,
                           CryptoPP::BufferedTransformation* attachment)
    : CryptoPP::Source(attachment), m_stream(stream) {}

platform::Error SocketSource::Receive(std::chrono::milliseconds timeout, std::size_t& received) {
  received = 0;
  CryptoPP::byte buffer[kReadSize];
  if (platform::Error error = m_stream.Receive(buffer, sizeof(buffer), received, timeout)) {
    return error;
  }
  if (received == 0) {
    m_closed = true;
    return {};
  }
  AttachedTransformation()->Put(buffer, received);
  return {};
}

size_t SocketSource::Pump2(CryptoPP::lword& byteCount, bool) {
  CryptoPP::byte buffer[kReadSize];
  const std::size_t wanted = static_cast<std::size_t>(std::min<CryptoPP::lword>(byteCount, sizeof(buffer)));
  std::size_t received = 0;
  byteCount = 0;
  if (wanted == 0 || m_closed) return 0;
  if (platform::Error error =
          m_stream.Receive(buffer, wanted, received, std::chrono::milliseconds(0))) {
    if (error.Code() != ETIMEDOUT) m_closed = true;
    return 0;
  }
  if (received == 0) {
    m_closed = true;
    return 0;
  }
  AttachedTransformation()->Put(buffer, received);
  byteCount = received;
  return 0;
}

size_t SocketSource::PumpMessages2(unsigned int& messageCount, bool) {
  messageCount = 0;  // a byte stream has no message boundaries
  return 0;
}

size_t SocketSink::Put2(const CryptoPP::byte* bytes, size_t length, int, bool) {
  if (length == 0) return 0;
  if (platform::Error error = m_stream.SendAll(
          std::string_view(reinterpret_cast<const char*>(bytes), length), m_timeout)) {
    throw Err(CryptoPP::Exception::IO_ERROR, error.Text());
  }
  return 0;
}

}  // namespace ov::SSH
