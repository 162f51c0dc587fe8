#include "clients/ssh/PacketSender.h"

#include <algorithm>

#include "clients/ssh/Wire.h"

namespace ov::SSH {

PacketSender::PacketSender(TransportState& state, CryptoPP::BufferedTransformation* attachment)
    : m_state(state) {
  Detach(attachment);
}

size_t PacketSender::Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool) {
  if (length != 0) m_message.append(reinterpret_cast<const char*>(bytes), length);
  if (messageEnd != 0) SendMessage();
  return 0;
}

void PacketSender::Frame(std::size_t length, unsigned blockSize, bool lengthInClear,
                         uint32_t& packetLength, uint8_t& paddingLength) {
  const std::size_t b = std::max(8u, blockSize);
  if (lengthInClear) {
    // padding_length, payload and padding fill whole blocks; the length field is outside.
    packetLength = static_cast<uint32_t>((length + 5 + b - 1) / b * b);
  } else {
    packetLength = static_cast<uint32_t>((length + 8 + b) / b * b - 4);
  }
  paddingLength = static_cast<uint8_t>(packetLength - length - 1);
}

void PacketSender::SendMessage() {
  CryptoPP::BufferedTransformation* out = AttachedTransformation();
  if (m_state.outgoingState == 0) {
    out->Put(reinterpret_cast<const CryptoPP::byte*>(m_message.data()), m_message.size());
    m_message.clear();
    return;
  }
  Cipher& cipher = m_state.outgoingCipher;
  Mac& mac = m_state.outgoingMac;
  m_state.outgoingCompressor.Process(reinterpret_cast<const uint8_t*>(m_message.data()),
                                     m_message.size(), m_compressed);
  CryptoPP::SecureWipeBuffer(reinterpret_cast<uint8_t*>(m_message.data()), m_message.size());
  m_message.clear();

  const bool lengthInClear = cipher.IsAead() || mac.IsEncryptThenMac();
  uint32_t packetLength = 0;
  uint8_t paddingLength = 0;
  Frame(m_compressed.size(), cipher.BlockSize(), lengthInClear, packetLength, paddingLength);
  const unsigned trailer = cipher.IsAead() ? cipher.TagSize() : mac.MacSize();
  CryptoPP::SecByteBlock packet(4 + packetLength + trailer);
  PutUint32(packet, packetLength);
  packet[4] = paddingLength;
  std::copy(m_compressed.begin(), m_compressed.end(), packet.begin() + 5);
  m_state.Random().GenerateBlock(packet + 5 + m_compressed.size(), paddingLength);
  CryptoPP::SecureWipeBuffer(reinterpret_cast<uint8_t*>(m_compressed.data()), m_compressed.size());
  m_compressed.clear();

  uint8_t* const trailerAt = packet + 4 + packetLength;
  if (cipher.IsAead()) {
    cipher.Seal(packet, packet + 4, packetLength, trailerAt);
  } else if (mac.IsEncryptThenMac()) {
    cipher.Process(packet + 4, packetLength);
    mac.Compute(m_state.outgoingSequence, packet, 4 + packetLength, trailerAt);
  } else {
    if (trailer != 0) mac.Compute(m_state.outgoingSequence, packet, 4 + packetLength, trailerAt);
    cipher.Process(packet, 4 + packetLength);
  }
  out->Put(packet, packet.size());
  ++m_state.outgoingSequence;
}

}  // namespace ov::SSH
