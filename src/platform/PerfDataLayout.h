// The byte layout of a performance data block: a block header, then object records, each
// with its counter definitions and either one counter block (an object without instances) or
// instance records each followed by a counter block. All fields are little-endian and
// unaligned reads go through the Load/Store helpers, so a block is read the same on any
// machine. Names of objects and counters are numbers into the counter-name index; instance
// names are UTF-16LE with a terminator. Plain constants; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ov::platform {

// The block header (88 bytes).
namespace perf_block {
inline constexpr std::size_t kSignature = 0;  // "PERF" in UTF-16LE, 8 bytes
inline constexpr std::size_t kLittleEndian = 8;
inline constexpr std::size_t kVersion = 12;
inline constexpr std::size_t kRevision = 16;
inline constexpr std::size_t kTotalByteLength = 20;
inline constexpr std::size_t kHeaderLength = 24;
inline constexpr std::size_t kNumObjectTypes = 28;
inline constexpr std::size_t kDefaultObject = 32;
inline constexpr std::size_t kSystemTime = 36;  // 16 bytes, then 4 bytes of padding
inline constexpr std::size_t kPerfTime = 56;
inline constexpr std::size_t kPerfFreq = 64;
inline constexpr std::size_t kPerfTime100nSec = 72;
inline constexpr std::size_t kSystemNameLength = 80;
inline constexpr std::size_t kSystemNameOffset = 84;
inline constexpr std::size_t kSize = 88;
}  // namespace perf_block

// An object record's fixed part (64 bytes).
namespace perf_object {
inline constexpr std::size_t kTotalByteLength = 0;
inline constexpr std::size_t kDefinitionLength = 4;
inline constexpr std::size_t kHeaderLength = 8;
inline constexpr std::size_t kObjectNameTitleIndex = 12;
inline constexpr std::size_t kObjectNameTitle = 16;
inline constexpr std::size_t kObjectHelpTitleIndex = 20;
inline constexpr std::size_t kObjectHelpTitle = 24;
inline constexpr std::size_t kDetailLevel = 28;
inline constexpr std::size_t kNumCounters = 32;
inline constexpr std::size_t kDefaultCounter = 36;
inline constexpr std::size_t kNumInstances = 40;  // -1: the object has no instances
inline constexpr std::size_t kCodePage = 44;
inline constexpr std::size_t kPerfTime = 48;
inline constexpr std::size_t kPerfFreq = 56;
inline constexpr std::size_t kSize = 64;
}  // namespace perf_object

// A counter definition (40 bytes).
namespace perf_counter {
inline constexpr std::size_t kByteLength = 0;
inline constexpr std::size_t kCounterNameTitleIndex = 4;
inline constexpr std::size_t kCounterNameTitle = 8;
inline constexpr std::size_t kCounterHelpTitleIndex = 12;
inline constexpr std::size_t kCounterHelpTitle = 16;
inline constexpr std::size_t kDefaultScale = 20;
inline constexpr std::size_t kDetailLevel = 24;
inline constexpr std::size_t kCounterType = 28;
inline constexpr std::size_t kCounterSize = 32;
inline constexpr std::size_t kCounterOffset = 36;  // from the start of the counter block
inline constexpr std::size_t kSize = 40;
}  // namespace perf_counter

// An instance record (24 bytes, then its name).
namespace perf_instance {
inline constexpr std::size_t kByteLength = 0;
inline constexpr std::size_t kParentObjectTitleIndex = 4;
inline constexpr std::size_t kParentObjectInstance = 8;
inline constexpr std::size_t kUniqueId = 12;
inline constexpr std::size_t kNameOffset = 16;
inline constexpr std::size_t kNameLength = 20;  // bytes, the terminator included
inline constexpr std::size_t kSize = 24;
}  // namespace perf_instance

// A counter block: its length, then the counters' data.
namespace perf_counter_block {
inline constexpr std::size_t kByteLength = 0;
inline constexpr std::size_t kSize = 4;
}  // namespace perf_counter_block

// The counter types the local source publishes (their published numbers).
inline constexpr uint32_t kPerfCounterRawcount = 0x00010000;
inline constexpr uint32_t kPerfCounterLargeRawcount = 0x00010100;
inline constexpr uint32_t kPerfCounterBulkCount = 0x10410500;
inline constexpr uint32_t kPerfRawFraction = 0x20020400;
inline constexpr uint32_t kPerfRawBase = 0x40030403;
inline constexpr uint32_t kPerf100nsecTimer = 0x20510500;
inline constexpr uint32_t kPerf100nsecTimerInv = 0x21510500;
inline constexpr uint32_t kPerfCounterText = 0x00000B00;

// REQUIRES: the bytes exist (callers check the bounds first).
inline uint32_t LoadU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
inline uint64_t LoadU64(const uint8_t* at) {
  return static_cast<uint64_t>(LoadU32(at)) | static_cast<uint64_t>(LoadU32(at + 4)) << 32;
}
inline void StoreU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void StoreU64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// UTF-8 to UTF-16LE bytes (no terminator); a byte that is no valid UTF-8 becomes U+FFFD, so
// any name /proc gives can be published.
std::u16string Utf8ToUtf16(const std::string& text);
// UTF-16LE bytes to UTF-8, up to the first zero character or the end; an unpaired surrogate
// becomes U+FFFD.
std::string Utf16LeToUtf8(const uint8_t* bytes, std::size_t size);

}  // namespace ov::platform
