// Typed values of a settings block: each key is one entry of the data file holding one value
// (a 32-bit or 16-bit number, a byte or a length-prefixed string). The records of the model write and
// read their blocks through these, so every block has the same entry layout.
// Stateless; the data file is used by one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/TDataFile.h"
#include "foundation/TString.h"

namespace ov {

// Write one entry named `key` with its value; both user values of the entry are 0.
void WriteLongEntry(TDataFile& file, const char* key, std::uint32_t value);
void WriteByteEntry(TDataFile& file, const char* key, std::uint8_t value);
void WriteShortEntry(TDataFile& file, const char* key, std::uint16_t value);
void WriteTextEntry(TDataFile& file, const char* key, const TString& value);

// Read the value of the entry at which GetNext stopped; a short entry gives 0 or empty.
std::uint32_t ReadLongValue(TDataFile& file);
std::uint8_t ReadByteValue(TDataFile& file);
std::uint16_t ReadShortValue(TDataFile& file);
TString ReadTextValue(TDataFile& file);

}  // namespace ov
