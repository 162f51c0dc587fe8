#include "foundation/TKeyValueFile.h"

#include <strings.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov {

bool TKeyValueFile::Load(const char* name, platform::FileSystem& files) {
  if (name == nullptr) return false;
  // Read-only on purpose: a write-protected init.cfg must still be read. The whole file at
  // once: cutting a long line would turn its tail into a line of its own.
  std::vector<std::uint8_t> data;
  if (files.ReadFile(name, data)) return false;
  AddLines(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  return true;
}

bool TKeyValueFile::Parse(const char* text) {
  if (text != nullptr) AddLines(text);
  return true;
}

void TKeyValueFile::AddLines(std::string_view all) {
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    AddLine(TString(all.substr(start, end - start)));
    start = end + 1;
  }
}

void TKeyValueFile::AddLine(TString line) {
  line.Trim();
  if (line.IsEmpty() || line[0] == '#' || line[0] == '[') return;
  const int equals = line.Find("=");
  if (equals <= 0) return;
  TPair pair{line.Range(0, equals), line.Range(equals + 1, line.GetLength())};
  pair.name.Trim();
  pair.value.Trim();
  if (pair.name.IsEmpty() || pair.value.IsEmpty()) return;
  m_pairs.Add(std::move(pair));
}

TString TKeyValueFile::GetValue(const char* key) const {
  if (key == nullptr) return TString();
  for (const TPair& pair : m_pairs) {
    if (strcasecmp(pair.name.CStr(), key) == 0) return pair.value;
  }
  return TString();
}

}  // namespace ov
