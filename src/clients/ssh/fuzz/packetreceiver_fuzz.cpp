// Feeds arbitrary bytes (they come from the network) to the packet receiver, in pieces, with
// the algorithms the first byte picks, and reads every KEXINIT payload it delivers. Protocol
// errors are the expected outcome; anything else escaping, or a crash, is a finding.
#include <cryptopp/filters.h>
#include <cryptopp/osrng.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/ssh/KexInitInfo.h"
#include "clients/ssh/PacketReceiver.h"
#include "clients/ssh/SshError.h"

namespace {

using namespace ov::SSH;

// Reads each delivered payload as the peer's KEXINIT when it carries that message number.
class KexInitReader : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  explicit KexInitReader(TransportState& state) : m_state(state) {}
  size_t Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool) override {
    m_payload.append(reinterpret_cast<const char*>(bytes), length);
    if (messageEnd == 0) return 0;
    if (!m_payload.empty() && static_cast<uint8_t>(m_payload[0]) == kMsgKexInit) {
      CryptoPP::StringStore message(m_payload);
      m_state.remoteKexInit.Read(message);
      if (m_state.remoteKexInit.payload != m_payload) __builtin_trap();
    }
    m_payload.clear();
    return 0;
  }

 private:
  TransportState& m_state;
  std::string m_payload;
};

struct Setting {
  const char* cipher;
  const char* mac;
  const char* compression;
};

constexpr Setting kSettings[] = {
    {"none", "none", "none"},
    {"none", "none", "zlib"},
    {"aes128-ctr", "hmac-sha2-256", "none"},
    {"aes128-ctr", "hmac-sha2-256-etm@openssh.com", "none"},
    {"aes128-gcm@openssh.com", "none", "none"},
    {"none", "hmac-sha2-256-etm@openssh.com", "zlib"},
    {"aes256-cbc", "hmac-sha1-96", "none"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static CryptoPP::AutoSeededRandomPool random;
  TransportState state(random, nullptr, -1);
  const Setting& setting = kSettings[data[0] % (sizeof(kSettings) / sizeof(kSettings[0]))];
  const std::size_t piece = 1 + data[1] % 64;
  data += 2;
  size -= 2;
  KeyMaterial keys;
  keys.K = CryptoPP::Integer(7);
  keys.H.Assign(reinterpret_cast<const CryptoPP::byte*>("0123456789abcdef0123"), 20);
  keys.sessionId = keys.H;
  state.incomingCipher.Create(setting.cipher, keys, true, true);
  state.incomingMac.Create(setting.mac, keys, true, false, VersionInfo());
  state.incomingCompressor.Create(setting.compression, false);
  PacketReceiver receiver(state, new KexInitReader(state));
  try {
    for (std::size_t at = 0; at < size; at += piece) {
      receiver.Receive(data + at, std::min(piece, size - at));
    }
  } catch (const CauseToDisconnect&) {
  } catch (const CryptoPP::Exception&) {
    // A corrupt zlib stream is the decompressor's own error; nothing else may escape.
    if (std::string(setting.compression) != "zlib") __builtin_trap();
  }
  return 0;
}
