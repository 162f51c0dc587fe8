// TPasswordHash: the stored form of operator log-in passwords. A password is kept as
// "$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (PBKDF2 with HMAC-SHA256, a random salt
// per password), so a copy of the settings file does not give the passwords away. A stored
// value without the prefix is a clear password of an older settings file.
// Stateless and thread-safe.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class TPasswordHash {
 public:
  static constexpr const char* kPrefix = "$pbkdf2-sha256$";
  // Iterations of new hashes; stored in each value, so raising it later keeps old values valid.
  // Set in TPasswordHash.cpp (a fuzz target links a copy of its own with fewer).
  static const std::uint32_t kIterations;
  static constexpr int kSaltBytes = 16;
  static constexpr int kHashBytes = 32;

  // The stored form of `clear` with a new random salt.
  static TString Hash(const char* clear);
  // True when `stored` is a hash made by Hash and `clear` is its password. The hashes are
  // compared in constant time; a malformed stored value (or a clear one) never matches.
  static bool Verify(const char* clear, const TString& stored);
  // Quick-login keys are 128 random bits, so a salted SHA-256 stores them safely (a slow
  // derivation only protects secrets that can be guessed): "$sha256$<salt hex>$<hash hex>".
  static constexpr const char* kKeyPrefix = "$sha256$";
  static TString HashKey(const char* key);
  // True when `stored` is HashKey's form of `key` (compared in constant time); a value in the
  // password form (keys made by older versions) is verified as a password.
  static bool VerifyKey(const char* key, const TString& stored);
  // Key digests computed so far: tests see that a refusal checked a decoy too.
  static std::uint64_t GetKeyDigestCount();
  // True when `stored` carries the hash prefix.
  static bool IsHashed(const TString& stored);
  // Overwrites the text's characters with zeros and empties it, so a clear password read
  // from a file does not stay in freed memory.
  static void Wipe(TString& text);

 private:
  // Fills `derived` (kHashBytes) with the PBKDF2 output.
  static void Derive(const char* clear, const unsigned char* salt, int saltBytes,
                     std::uint32_t iterations, unsigned char* derived);
};

}  // namespace ov
