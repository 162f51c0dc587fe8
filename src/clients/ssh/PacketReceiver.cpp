#include "clients/ssh/PacketReceiver.h"

#include <algorithm>
#include <cstring>

#include "clients/ssh/SshError.h"
#include "clients/ssh/Wire.h"

namespace ov::SSH {

namespace {

[[noreturn]] void MacFailed() { throw CauseToDisconnect(kDisconnectMacError, "MAC check failed"); }

}  // namespace

PacketReceiver::PacketReceiver(TransportState& state, CryptoPP::BufferedTransformation* attachment)
    : m_state(state) {
  Detach(attachment);
}

size_t PacketReceiver::Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool) {
  Receive(bytes, length);
  if (messageEnd != 0) AttachedTransformation()->MessageSeriesEnd();
  return 0;
}

void PacketReceiver::Receive(const uint8_t* bytes, std::size_t length) {
  if (m_used != 0 && m_used * 2 >= m_input.size()) {
    m_input.erase(0, m_used);
    m_used = 0;
  }
  m_input.append(reinterpret_cast<const char*>(bytes), length);
  while (true) {
    const bool progressed = m_state.incomingState == TransportState::kAwaitingIdentification
                                ? ReadIdentification()
                                : ReadPacket();
    if (!progressed) return;
  }
}

bool PacketReceiver::ReadIdentification() {
  const uint8_t* begin = Input();
  const auto* lineFeed = static_cast<const uint8_t*>(std::memchr(begin, '\n', Available()));
  const std::size_t lineLength = lineFeed ? lineFeed - begin + 1 : Available() + 1;
  if (lineLength > kMaxLineLength) ThrowProtocolError("version info line too long");
  if (lineFeed == nullptr) return false;
  std::string line(reinterpret_cast<const char*>(begin), lineLength);
  m_used += lineLength;
  if (line.compare(0, 4, "SSH-") != 0) return true;  // banner lines may come first
  line.resize(line.size() >= 2 && line[line.size() - 2] == '\r' ? line.size() - 2
                                                                 : line.size() - 1);
  VersionInfo remote = VersionInfo::Parse(line);
  const std::string& proto = remote.protoversion;
  if (proto.empty() || (proto[0] == '1' && proto != "1.99")) {
    ThrowProtocolError("protocol version not supported");
  }
  m_state.remoteVersion = std::move(remote);
  m_state.incomingState = TransportState::kIdentificationReceived;
  return true;
}

bool PacketReceiver::ReadPacket() {
  Cipher& cipher = m_state.incomingCipher;
  Mac& mac = m_state.incomingMac;
  const unsigned blockSize = std::max(8u, cipher.BlockSize());
  const bool lengthInClear = cipher.IsAead() || mac.IsEncryptThenMac();
  const unsigned trailer = cipher.IsAead() ? cipher.TagSize() : mac.MacSize();

  if (!m_lengthKnown) {
    const std::size_t head = lengthInClear ? 4 : blockSize;
    if (Available() < head) return false;
    m_plain.CleanNew(std::max<std::size_t>(head, 4));
    std::memcpy(m_plain, Input(), head);
    if (!lengthInClear) {
      cipher.Process(m_plain, head);
      m_used += head;
      m_plainSize = head;
    } else {
      m_plainSize = 0;  // the length field stays in the input: the MAC or tag covers it
    }
    m_packetLength = GetUint32(m_plain);
    if (m_packetLength > TransportState::kMaxPacketLength) {
      ThrowProtocolError("packet length too large, may be decryption problem");
    }
    if ((lengthInClear ? m_packetLength : m_packetLength + 4) % blockSize != 0) {
      ThrowProtocolError("packet size not a multiple of cipher block size");
    }
    m_lengthKnown = true;
  }

  if (lengthInClear) {
    if (Available() < 4 + std::size_t{m_packetLength} + trailer) return false;
    CryptoPP::SecByteBlock body(Input() + 4, m_packetLength);
    const uint8_t* const received = Input() + 4 + m_packetLength;
    if (cipher.IsAead()) {
      if (!cipher.Open(Input(), body, body.size(), received)) MacFailed();
    } else {
      if (!mac.Verify(m_state.incomingSequence, Input(), 4 + m_packetLength, received)) MacFailed();
      cipher.Process(body, body.size());
    }
    m_used += 4 + m_packetLength + trailer;
    Deliver(body, m_packetLength);
  } else {
    const std::size_t rest = 4 + m_packetLength - m_plainSize;
    if (Available() < rest + trailer) return false;
    m_plain.Grow(4 + m_packetLength);
    std::memcpy(m_plain + m_plainSize, Input(), rest);
    cipher.Process(m_plain + m_plainSize, rest);
    m_used += rest;
    const uint8_t* const plain = m_plain + 4;
    const uint8_t paddingLength = plain[0];
    // The framing checks come before the MAC check.
    if (paddingLength < 4) ThrowProtocolError("padding too short");
    if (m_packetLength < std::size_t{paddingLength} + 1) {
      ThrowProtocolError("negative payload length");
    }
    if (trailer != 0) {
      if (!mac.Verify(m_state.incomingSequence, m_plain, 4 + m_packetLength, Input())) MacFailed();
      m_used += trailer;
    }
    Deliver(plain, m_packetLength);
  }
  return true;
}

void PacketReceiver::Deliver(const uint8_t* plain, uint32_t packetLength) {
  if (packetLength < 1) ThrowProtocolError("negative payload length");
  const uint8_t paddingLength = plain[0];
  if (paddingLength < 4) ThrowProtocolError("padding too short");
  if (packetLength < std::size_t{paddingLength} + 1) ThrowProtocolError("negative payload length");
  m_state.incomingCompressor.Process(plain + 1, packetLength - paddingLength - 1, m_payload);
  m_lengthKnown = false;
  m_plain.CleanNew(0);
  m_plainSize = 0;
  const uint32_t sequence = m_state.incomingSequence;
  m_state.incomingSequence = sequence + 1;
  CryptoPP::BufferedTransformation* out = AttachedTransformation();
  out->Put(reinterpret_cast<const CryptoPP::byte*>(m_payload.data()), m_payload.size());
  out->MessageEnd();
  CryptoPP::SecureWipeBuffer(reinterpret_cast<uint8_t*>(m_payload.data()), m_payload.size());
  m_payload.clear();
}

}  // namespace ov::SSH
