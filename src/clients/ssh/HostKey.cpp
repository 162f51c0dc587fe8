#include "clients/ssh/HostKey.h"

#include <cryptopp/asn.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/filters.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>
#include <cryptopp/xed25519.h>

#include "clients/ssh/SshError.h"
#include "clients/ssh/Wire.h"

namespace ov::SSH {

namespace {

using CryptoPP::Integer;

const uint8_t* Data(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Keys beyond these sizes are refused rather than spending seconds on one check.
constexpr unsigned kMaxModulusBits = 16384;

bool VerifyDss(Bytes& key, std::string_view message, std::string_view signatureBlob,
               std::string_view algorithm) {
  const Integer p = key.ReadMpint(), q = key.ReadMpint(), g = key.ReadMpint(),
                y = key.ReadMpint();
  if (!algorithm.empty() && algorithm != "ssh-dss") return false;
  if (p.IsNegative() || q.IsNegative() || g.IsNegative() || y.IsNegative() ||
      p.BitCount() > kMaxModulusBits || q.BitCount() < 2 || q.BitCount() > 512 ||
      p <= Integer::One() || g <= Integer::One() || y <= Integer::One() || g >= p || y >= p) {
    return false;
  }
  const std::size_t size = 2 * q.ByteCount();
  std::string_view signature;
  if (signatureBlob.size() == size) {
    signature = signatureBlob;  // some servers send r and s without the string wrapper
  } else {
    Bytes blob(signatureBlob);
    if (blob.ReadString() != "ssh-dss") return false;
    signature = blob.ReadString();
    if (signature.size() != size) return false;
  }
  CryptoPP::DSA::PublicKey publicKey;
  publicKey.Initialize(p, q, g, y);
  CryptoPP::DSA::Verifier verifier(publicKey);
  return verifier.VerifyMessage(Data(message), message.size(), Data(signature), signature.size());
}

template <class Hash>
bool VerifyRsaWith(const Integer& n, const Integer& e, std::string_view message,
                   std::string_view signature) {
  const std::size_t modulusBytes = n.ByteCount();
  if (signature.size() > modulusBytes) return false;
  // A signature may come without its leading zero bytes.
  std::string padded(modulusBytes - signature.size(), '\0');
  padded.append(signature);
  typename CryptoPP::RSASS<CryptoPP::PKCS1v15, Hash>::Verifier verifier(n, e);
  return verifier.VerifyMessage(Data(message), message.size(), Data(padded), padded.size());
}

bool VerifyRsa(Bytes& key, std::string_view message, std::string_view signatureBlob,
               std::string_view algorithm) {
  const Integer e = key.ReadMpint(), n = key.ReadMpint();
  Bytes blob(signatureBlob);
  const std::string_view kind = blob.ReadString();
  const std::string_view signature = blob.ReadString();
  if (!algorithm.empty() && algorithm != kind) return false;
  if (n.IsNegative() || e.IsNegative() || n.IsEven() || e.IsEven() || n.BitCount() < 512 ||
      n.BitCount() > kMaxModulusBits || e <= Integer::One() || e >= n) {
    return false;
  }
  if (kind == "rsa-sha2-512") return VerifyRsaWith<CryptoPP::SHA512>(n, e, message, signature);
  if (kind == "rsa-sha2-256") return VerifyRsaWith<CryptoPP::SHA256>(n, e, message, signature);
  if (kind == "ssh-rsa") return VerifyRsaWith<CryptoPP::SHA1>(n, e, message, signature);
  return false;
}

bool VerifyEd25519(Bytes& key, std::string_view message, std::string_view signatureBlob,
                   std::string_view algorithm) {
  const std::string_view publicKey = key.ReadString();
  Bytes blob(signatureBlob);
  const std::string_view kind = blob.ReadString();
  const std::string_view signature = blob.ReadString();
  if (kind != "ssh-ed25519" || (!algorithm.empty() && algorithm != kind)) return false;
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  CryptoPP::ed25519Verifier verifier(Data(publicKey));
  return verifier.VerifyMessage(Data(message), message.size(), Data(signature), signature.size());
}

bool VerifyEcdsaP256(Bytes& key, std::string_view message, std::string_view signatureBlob,
                     std::string_view algorithm) {
  const std::string_view curve = key.ReadString();
  const std::string_view point = key.ReadString();
  Bytes blob(signatureBlob);
  const std::string_view kind = blob.ReadString();
  Bytes inner(blob.ReadString());
  const Integer r = inner.ReadMpint(), s = inner.ReadMpint();
  if (kind != "ecdsa-sha2-nistp256" || (!algorithm.empty() && algorithm != kind)) return false;
  if (curve != "nistp256" || r.IsNegative() || s.IsNegative() || r.ByteCount() > 32 ||
      s.ByteCount() > 32) {
    return false;
  }
  using Ecdsa = CryptoPP::ECDSA<CryptoPP::ECP, CryptoPP::SHA256>;
  Ecdsa::PublicKey publicKey;
  publicKey.AccessGroupParameters().Initialize(CryptoPP::ASN1::secp256r1());
  CryptoPP::ECP::Point q;
  if (!publicKey.GetGroupParameters().GetCurve().DecodePoint(q, Data(point), point.size())) {
    return false;
  }
  if (q.identity || !publicKey.GetGroupParameters().GetCurve().VerifyPoint(q)) return false;
  publicKey.SetPublicElement(q);
  uint8_t signature[64];
  r.Encode(signature, 32);
  s.Encode(signature + 32, 32);
  Ecdsa::Verifier verifier(publicKey);
  return verifier.VerifyMessage(Data(message), message.size(), signature, sizeof(signature));
}

}  // namespace

std::string EncodeDssPublicKey(const CryptoPP::DSA::PublicKey& key) {
  std::string blob;
  CryptoPP::StringSink sink(blob);
  WriteString(sink, "ssh-dss");
  const auto& group = key.GetGroupParameters();
  WriteMpint(sink, group.GetModulus());
  WriteMpint(sink, group.GetSubgroupOrder());
  WriteMpint(sink, group.GetSubgroupGenerator());
  WriteMpint(sink, key.GetPublicElement());
  return blob;
}

std::string EncodeDssPublicKey(const CryptoPP::DSA::PrivateKey& key) {
  CryptoPP::DSA::PublicKey publicKey;
  key.MakePublicKey(publicKey);
  return EncodeDssPublicKey(publicKey);
}

std::string SignDss(const CryptoPP::DSA::PrivateKey& key, CryptoPP::RandomNumberGenerator& random,
                    std::string_view message) {
  CryptoPP::DSA::Signer signer(key);
  CryptoPP::SecByteBlock signature(signer.MaxSignatureLength());
  const std::size_t length =
      signer.SignMessage(random, Data(message), message.size(), signature);
  std::string blob;
  CryptoPP::StringSink sink(blob);
  WriteString(sink, "ssh-dss");
  WriteString(sink, signature.data(), length);
  return blob;
}

bool VerifyHostKeySignature(std::string_view hostKeyBlob, std::string_view message,
                            std::string_view signatureBlob, std::string_view algorithm) {
  Bytes key(hostKeyBlob);
  const std::string_view type = key.ReadString();
  try {
    if (type == "ssh-ed25519") return VerifyEd25519(key, message, signatureBlob, algorithm);
    if (type == "ecdsa-sha2-nistp256") return VerifyEcdsaP256(key, message, signatureBlob, algorithm);
    if (type == "ssh-rsa") return VerifyRsa(key, message, signatureBlob, algorithm);
    if (type == "ssh-dss") return VerifyDss(key, message, signatureBlob, algorithm);
  } catch (const CauseToDisconnect&) {
    throw;
  } catch (const CryptoPP::Exception&) {
    return false;  // a key the library refuses to use (no valid group, say) verifies nothing
  }
  return false;
}

}  // namespace ov::SSH
