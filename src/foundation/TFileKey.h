// TFileKey: the 16-byte Blowfish key under which TFile enciphers its content. Two keys exist
// in a running system: the built-in one (shipped data files such as resource.lng and www.dat
// are packed with it) and the installation's, read from init.cfg, which governs the files this
// installation writes (settings, statistics). A plain value; thread-safe to copy and read.
// The key is a secret: it is never logged or shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ov {

class TKeyValueFile;

class TFileKey {
 public:
  static constexpr int kSize = 16;
  // The init.cfg key that holds the installation's key as 32 hexadecimal digits.
  static constexpr const char* kSettingName = "datafile_key";

  // The built-in key.
  TFileKey();

  // The key built into the program; shipped data files use it.
  static TFileKey BuiltIn() { return TFileKey(); }

  // Parses 32 hexadecimal digits (surrounding blanks allowed). The key must not hold a zero
  // byte: the cipher was keyed from a zero-terminated text, so such a key never existed.
  // False (and *key unchanged) for anything else.
  static bool Parse(std::string_view text, TFileKey* key);

  // The key for the installation from the value of kSettingName in init.cfg: an empty value
  // (key not set) gives the built-in key; a malformed value returns false.
  static bool FromSetting(std::string_view value, TFileKey* key);
  // The same, taking the value from a loaded init.cfg.
  static bool FromConfig(const TKeyValueFile& config, TFileKey* key);

  const std::array<std::uint8_t, kSize>& Bytes() const { return m_bytes; }

  bool operator==(const TFileKey& other) const { return m_bytes == other.m_bytes; }
  bool operator!=(const TFileKey& other) const { return !(*this == other); }

 private:
  std::array<std::uint8_t, kSize> m_bytes;
};

}  // namespace ov
