#include "foundation/DataFileEntries.h"

namespace ov {

void WriteLongEntry(TDataFile& file, const char* key, std::uint32_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteLong(&value);
  file.EndEntry(0, 0);
}

void WriteByteEntry(TDataFile& file, const char* key, std::uint8_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteByte(&value);
  file.EndEntry(0, 0);
}

void WriteShortEntry(TDataFile& file, const char* key, std::uint16_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteShort(&value);
  file.EndEntry(0, 0);
}

void WriteTextEntry(TDataFile& file, const char* key, const TString& value) {
  file.BeginEntry(key);
  file.GetFile()->WriteString(value);
  file.EndEntry(0, 0);
}

std::uint32_t ReadLongValue(TDataFile& file) {
  std::uint32_t value = 0;
  file.GetFile()->ReadLong(&value);
  return value;
}

std::uint8_t ReadByteValue(TDataFile& file) {
  std::uint8_t value = 0;
  file.GetFile()->ReadByte(&value);
  return value;
}

std::uint16_t ReadShortValue(TDataFile& file) {
  std::uint16_t value = 0;
  file.GetFile()->ReadShort(&value);
  return value;
}

TString ReadTextValue(TDataFile& file) {
  TString value;
  file.GetFile()->ReadString(&value);
  return value;
}

}  // namespace ov
