#include "clients/ssh/TransportState.h"

#include "clients/ssh/HostKey.h"
#include "clients/ssh/SshError.h"
#include "clients/ssh/Wire.h"

namespace ov::SSH {

TransportState::TransportState(CryptoPP::RandomNumberGenerator& random,
                               const CryptoPP::DSA::PrivateKey* ownHostKey,
                               int compressionLevel)
    : outgoingCompressor(compressionLevel), m_random(random), m_ownHostKey(ownHostKey) {
  if (ownHostKey != nullptr) SetHostKeyBlob(EncodeDssPublicKey(*ownHostKey));
}

TransportState::~TransportState() = default;  // K, H and the session id are SecBlocks/Integer

void TransportState::RequireClientSide() const {
  if (IsServer()) ThrowProtocolError("received packet meant for client");
}

void TransportState::RequireServerSide() const {
  if (!IsServer()) ThrowProtocolError("received packet meant for server");
}

void TransportState::RequireIncomingState(uint32_t value) const {
  if (incomingState != value) {
    ThrowProtocolError("received packet inappropriate for current transport state");
  }
}

void TransportState::RequireOutgoingState(uint32_t value) const {
  if (outgoingState != value) {
    ThrowProtocolError("received packet inappropriate for current transport state");
  }
}

void TransportState::SetHostKeyBlob(const std::string& blob) {
  Bytes reader(blob);
  const std::string_view algorithm = reader.ReadString();
  m_hostKeyBlob = blob;
  m_hostKeyAlgorithm = std::string(algorithm);
}

std::string TransportState::NegotiateKex() const {
  return NegotiateAlgorithm(ClientKexInit().kex_algorithms, ServerKexInit().kex_algorithms);
}

std::string TransportState::NegotiateHostKey() const {
  return NegotiateAlgorithm(ClientKexInit().server_host_key_algorithms,
                            ServerKexInit().server_host_key_algorithms);
}

std::string TransportState::NegotiateEncryption(bool serverToClient) const {
  return serverToClient
             ? NegotiateAlgorithm(ClientKexInit().encryption_algorithms_server_to_client,
                                  ServerKexInit().encryption_algorithms_server_to_client)
             : NegotiateAlgorithm(ClientKexInit().encryption_algorithms_client_to_server,
                                  ServerKexInit().encryption_algorithms_client_to_server);
}

std::string TransportState::NegotiateMac(bool serverToClient) const {
  return serverToClient ? NegotiateAlgorithm(ClientKexInit().mac_algorithms_server_to_client,
                                             ServerKexInit().mac_algorithms_server_to_client)
                        : NegotiateAlgorithm(ClientKexInit().mac_algorithms_client_to_server,
                                             ServerKexInit().mac_algorithms_client_to_server);
}

std::string TransportState::NegotiateCompression(bool serverToClient) const {
  return serverToClient
             ? NegotiateAlgorithm(ClientKexInit().compression_algorithms_server_to_client,
                                  ServerKexInit().compression_algorithms_server_to_client)
             : NegotiateAlgorithm(ClientKexInit().compression_algorithms_client_to_server,
                                  ServerKexInit().compression_algorithms_client_to_server);
}

}  // namespace ov::SSH
