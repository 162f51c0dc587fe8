// SSH packet layer: MB/s of payload through the packet sender and the packet receiver (one
// 32 KiB message per packet) for three cipher and MAC pairs. Each run checks that every
// payload came out whole before it reports a figure.
#include <benchmark/benchmark.h>
#include <cryptopp/filters.h>
#include <cryptopp/osrng.h>

#include <string>

#include "clients/ssh/PacketReceiver.h"
#include "clients/ssh/PacketSender.h"

namespace {

using namespace ov::SSH;

class CountingSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  size_t Put2(const CryptoPP::byte* bytes, size_t length, int messageEnd, bool) override {
    m_bytes += length;
    if (length != 0 && bytes[length - 1] != 'p') m_damaged = true;
    if (messageEnd != 0) ++m_messages;
    return 0;
  }
  std::size_t m_bytes = 0;
  std::size_t m_messages = 0;
  bool m_damaged = false;
};

void Throughput(benchmark::State& state, const char* cipher, const char* mac) {
  CryptoPP::AutoSeededRandomPool random;
  TransportState sendState(random, nullptr, -1), receiveState(random, nullptr, -1);
  std::string wire;
  PacketSender sender(sendState, new CryptoPP::StringSink(wire));
  auto* counter = new CountingSink;
  PacketReceiver receiver(receiveState, counter);
  KeyMaterial keys;
  keys.K = CryptoPP::Integer("0x123456789abcdef0123456789abcdef");
  keys.H.Assign(reinterpret_cast<const CryptoPP::byte*>("0123456789abcdef0123456789abcdef"), 32);
  keys.sessionId = keys.H;
  keys.hash = "sha256";
  sendState.outgoingState = 4;
  receiveState.incomingState = 5;
  sendState.outgoingCipher.Create(cipher, keys, false, false);
  sendState.outgoingMac.Create(mac, keys, false, true, VersionInfo());
  receiveState.incomingCipher.Create(cipher, keys, false, true);
  receiveState.incomingMac.Create(mac, keys, false, false, VersionInfo());
  const std::string payload(32768, 'p');
  std::size_t sent = 0;
  for (auto _ : state) {
    sender.PutMessageEnd(reinterpret_cast<const CryptoPP::byte*>(payload.data()), payload.size());
    receiver.Receive(reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
    wire.clear();
    sent += payload.size();
  }
  if (counter->m_bytes != sent || counter->m_messages != static_cast<std::size_t>(state.iterations()) || counter->m_damaged) {
    state.SkipWithError("payloads did not come through whole");
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(sent));
}

BENCHMARK_CAPTURE(Throughput, aes128_ctr_hmac_sha2_256_etm, "aes128-ctr",
                  "hmac-sha2-256-etm@openssh.com");
BENCHMARK_CAPTURE(Throughput, aes256_gcm, "aes256-gcm@openssh.com", "none");
BENCHMARK_CAPTURE(Throughput, legacy_aes256_cbc_hmac_sha1, "aes256-cbc", "hmac-sha1");

}  // namespace
