// TPerfCounter: one counter taken out of a data block: its name, type and a copy of its
// data, so it may outlive the block. The readers refuse what the type or size cannot give.
// Reference counted; used on one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TPerfCounter : public TRefCounted {
 public:
  TPerfCounter(TString name, uint32_t type, std::vector<uint8_t> data);

  const TString& GetName() const { return m_name; }
  uint32_t GetType() const { return m_type; }
  uint32_t GetSize() const { return static_cast<uint32_t>(m_data.size()); }

  // 8-byte data as an unsigned 64-bit value; refuses text types and other sizes.
  bool GetLargeValue(uint64_t& value) const;
  // 1, 2, 4 or 8 bytes as an unsigned value; refuses text types and other sizes.
  bool GetValue(double& value) const;
  // As GetValue, but refuses only the type value 0x800 itself.
  bool GetDouble(double& value) const;
  bool GetInteger(int64_t& value) const;

  // A type whose bits 0xC00 are 0x800 holds text, not a number.
  static bool IsTextType(uint32_t type) { return (type & 0xC00) == 0x800; }

 private:
  bool ReadUnsigned(uint64_t& value) const;

  TString m_name;
  uint32_t m_type;
  std::vector<uint8_t> m_data;
};

}  // namespace ov
