// Turns the bytes read from the socket into the peer's identification line and then into one
// message per binary packet: deciphers, checks the MAC, inflates, and hands each payload to
// its attachment followed by one message end. Takes input in pieces of any size. Nothing of a
// packet reaches the attachment before its MAC has been checked. One per connection; used by
// the connection's thread only.
#pragma once

#include <cryptopp/filters.h>
#include <cryptopp/simple.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/ssh/TransportState.h"

namespace ov::SSH {

class PacketReceiver : public CryptoPP::Bufferless<CryptoPP::Filter> {
 public:
  // Longest line, line feed included, before or of the identification.
  static constexpr std::size_t kMaxLineLength = 255;

  // Takes ownership of the attachment (a Redirector keeps a consumer owned elsewhere).
  PacketReceiver(TransportState& state, CryptoPP::BufferedTransformation* attachment);

  // Processes as much of the input as is complete; protocol errors raise CauseToDisconnect.
  void Receive(const uint8_t* bytes, std::size_t length);
  size_t Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool blocking) override;

 private:
  // Each returns false when it has to wait for more input.
  bool ReadIdentification();
  bool ReadPacket();
  std::size_t Available() const { return m_input.size() - m_used; }
  const uint8_t* Input() const { return reinterpret_cast<const uint8_t*>(m_input.data()) + m_used; }
  void Deliver(const uint8_t* plain, uint32_t packetLength);

  TransportState& m_state;
  bool m_lengthKnown = false;
  uint32_t m_packetLength = 0;
  std::string m_input;     // received bytes; those before m_used are taken
  std::size_t m_used = 0;
  CryptoPP::SecByteBlock m_plain;  // deciphered bytes of the current packet
  std::size_t m_plainSize = 0;
  std::string m_payload;
};

}  // namespace ov::SSH
