// Turns each outgoing message into an SSH binary packet: a Crypto++ sink that collects the
// message's bytes until a message end, then compresses, pads, enciphers and authenticates
// them with the outgoing algorithms of the TransportState and passes the packet to its
// attachment (the socket sink). Before the identification is out, bytes pass unchanged.
// One per connection; used by the connection's thread only.
#pragma once

#include <cryptopp/filters.h>
#include <cryptopp/simple.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/ssh/TransportState.h"

namespace ov::SSH {

class PacketSender : public CryptoPP::Bufferless<CryptoPP::Filter> {
 public:
  // Takes ownership of the attachment (a Redirector keeps a sink owned elsewhere).
  PacketSender(TransportState& state, CryptoPP::BufferedTransformation* attachment);

  size_t Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool blocking) override;
  // The bytes queued since the previous message end form one message.
  void SendMessage();

  // The packet_length and padding for a compressed payload of `length` bytes at block size
  // `blockSize`; lengthInClear when the length field is left out of the block alignment.
  static void Frame(std::size_t length, unsigned blockSize, bool lengthInClear,
                    uint32_t& packetLength, uint8_t& paddingLength);

 private:
  TransportState& m_state;
  std::string m_message;
  std::string m_compressed;
};

}  // namespace ov::SSH
