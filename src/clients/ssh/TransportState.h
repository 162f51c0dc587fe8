// The state of one SSH connection shared by its packet sender, packet receiver, key exchange
// and connection manager: transport states of both directions, identifications, sequence
// numbers, the KEXINIT records, the server's host key, the key-exchange results and the six
// algorithm objects. Owned by the code that opened the connection; used by one thread.
#pragma once

#include <cryptopp/cryptlib.h>
#include <cryptopp/dsa.h>
#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <cstdint>
#include <string>

#include "clients/ssh/Algorithms.h"
#include "clients/ssh/KexInitInfo.h"
#include "clients/ssh/VersionInfo.h"

namespace ov::SSH {

class TransportState {
 public:
  // Incoming states set by this layer.
  static constexpr uint32_t kAwaitingIdentification = 0;
  static constexpr uint32_t kIdentificationReceived = 1;
  // Largest packet_length accepted from a peer.
  static constexpr uint32_t kMaxPacketLength = 131072;

  // ownHostKey: this end's DSA key when it is the server end, null for the client end.
  // compressionLevel: the deflate level for outgoing "zlib" (negative: 4).
  TransportState(CryptoPP::RandomNumberGenerator& random,
                 const CryptoPP::DSA::PrivateKey* ownHostKey, int compressionLevel);
  ~TransportState();
  TransportState(const TransportState&) = delete;
  TransportState& operator=(const TransportState&) = delete;

  CryptoPP::RandomNumberGenerator& Random() { return m_random; }
  bool IsServer() const { return m_ownHostKey != nullptr; }
  const CryptoPP::DSA::PrivateKey* OwnHostKey() const { return m_ownHostKey; }

  void RequireClientSide() const;
  void RequireServerSide() const;
  void RequireIncomingState(uint32_t value) const;
  void RequireOutgoingState(uint32_t value) const;

  // Stores the server's host key blob and, from its first string, its algorithm name.
  void SetHostKeyBlob(const std::string& blob);
  const std::string& HostKeyBlob() const { return m_hostKeyBlob; }
  const std::string& HostKeyAlgorithm() const { return m_hostKeyAlgorithm; }

  // The negotiated names (empty when the lists share none); the client's list leads.
  std::string NegotiateKex() const;
  std::string NegotiateHostKey() const;
  std::string NegotiateEncryption(bool serverToClient) const;
  std::string NegotiateMac(bool serverToClient) const;
  std::string NegotiateCompression(bool serverToClient) const;

  uint32_t incomingState = 0;
  uint32_t outgoingState = 0;
  VersionInfo remoteVersion;
  VersionInfo localVersion;
  uint32_t incomingSequence = 0;
  uint32_t outgoingSequence = 0;
  bool peerKexInitReceived = false;
  bool ownKexInitSent = false;
  KexInitInfo remoteKexInit;
  KexInitInfo localKexInit;
  KeyMaterial keys;  // K, H, session identifier and the exchange's hash
  bool serviceAccepted = false;

  Cipher incomingCipher;
  Cipher outgoingCipher;
  Mac incomingMac;
  Mac outgoingMac;
  Compressor incomingCompressor{-1};
  Compressor outgoingCompressor;

 private:
  const KexInitInfo& ClientKexInit() const { return IsServer() ? remoteKexInit : localKexInit; }
  const KexInitInfo& ServerKexInit() const { return IsServer() ? localKexInit : remoteKexInit; }

  CryptoPP::RandomNumberGenerator& m_random;
  const CryptoPP::DSA::PrivateKey* m_ownHostKey;
  std::string m_hostKeyBlob;
  std::string m_hostKeyAlgorithm;
};

}  // namespace ov::SSH
