// TStatisticsBytes: the little-endian fields of the statistics files, appended to a byte
// buffer and read back from one with a bounds check on every read (the files come from disk
// and may be damaged). Stateless helpers; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ov {

class TStatisticsBytes {
 public:
  static void PutU8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }
  static void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  static void PutF32(std::vector<uint8_t>& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
  }
  static uint32_t U32At(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  }
  static float F32At(const uint8_t* bytes) {
    const uint32_t bits = U32At(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Reads at `position` and moves past the field; false (nothing moved) when the field would
  // run past `end`.
  static bool GetU8(const uint8_t* bytes, size_t end, size_t& position, uint8_t& value) {
    if (position >= end) return false;
    value = bytes[position++];
    return true;
  }
  static bool GetU32(const uint8_t* bytes, size_t end, size_t& position, uint32_t& value) {
    if (position > end || end - position < 4) return false;
    value = U32At(bytes + position);
    position += 4;
    return true;
  }
};

}  // namespace ov
