// The SSH pipeline's ends on a TCP connection of the platform layer (non-blocking,
// close-on-exec, sends without SIGPIPE): SocketSource reads what the peer sent and passes it
// to its attachment (the packet receiver); SocketSink writes what the packet sender produces.
// The stream is owned elsewhere and outlives both. One thread at a time.
#pragma once

#include <cryptopp/filters.h>
#include <cryptopp/simple.h>

#include <chrono>
#include <cstddef>

#include "platform/Error.h"
#include "platform/TcpStream.h"

namespace ov::SSH {

class SocketSource : public CryptoPP::Source {
 public:
  // Takes ownership of the attachment.
  SocketSource(platform::TcpStream& stream, CryptoPP::BufferedTransformation* attachment);

  // Waits up to the time-out for data and passes what one read brings to the attachment
  // (which may raise its protocol errors here). `received` 0 without an error: the peer closed
  // its side; ETIMEDOUT: nothing came.
  platform::Error Receive(std::chrono::milliseconds timeout, std::size_t& received);
  bool PeerClosed() const { return m_closed; }

  // Crypto++'s pump: one read of what is there now, at most byteCount bytes.
  size_t Pump2(CryptoPP::lword& byteCount, bool blocking = true) override;
  size_t PumpMessages2(unsigned int& messageCount, bool blocking = true) override;
  bool SourceExhausted() const override { return m_closed; }

 private:
  platform::TcpStream& m_stream;
  bool m_closed = false;
};

class SocketSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  // Each put must leave within the time-out (counted from the last progress).
  SocketSink(platform::TcpStream& stream, std::chrono::milliseconds timeout)
      : m_stream(stream), m_timeout(timeout) {}

  // Sends every byte; a failure raises SSH::Err (I/O error) with the socket layer's text.
  size_t Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool blocking) override;

 private:
  platform::TcpStream& m_stream;
  std::chrono::milliseconds m_timeout;
};

}  // namespace ov::SSH
