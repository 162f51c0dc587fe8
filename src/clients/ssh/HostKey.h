// Host keys and their signatures: the "ssh-dss" public key blob and signature of the server
// end, and the check of a server's signature over the exchange hash with an "ssh-ed25519",
// "ecdsa-sha2-nistp256", "ssh-rsa" (rsa-sha2-512, rsa-sha2-256, ssh-rsa) or "ssh-dss" key.
// Plain functions; thread-safe.
#pragma once

#include <cryptopp/cryptlib.h>
#include <cryptopp/dsa.h>

#include <string>
#include <string_view>

namespace ov::SSH {

std::string EncodeDssPublicKey(const CryptoPP::DSA::PrivateKey& key);
std::string EncodeDssPublicKey(const CryptoPP::DSA::PublicKey& key);
// DSA over SHA-1 of the message, as the "ssh-dss" signature blob.
std::string SignDss(const CryptoPP::DSA::PrivateKey& key, CryptoPP::RandomNumberGenerator& random,
                    std::string_view message);

// True when the signature blob is a valid signature of the message by the host key blob.
// When algorithm is given (the negotiated host-key algorithm), the signature must be of that
// kind. A bad signature, a mismatched kind or an unknown key type gives false; a blob that ends
// early raises the protocol error "unexpected end of packet".
bool VerifyHostKeySignature(std::string_view hostKeyBlob, std::string_view message,
                            std::string_view signatureBlob, std::string_view algorithm = {});

}  // namespace ov::SSH
