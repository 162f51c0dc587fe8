#include "foundation/TKeyValueFile.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ov {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool TKeyValueFile::Load(const char* name) {
  if (name == nullptr) return false;
  // Read-only on purpose: a write-protected init.cfg must still be read.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "r"));
  if (!file) return false;
  // Whole lines, whatever their length: cutting a long line would turn its tail into a line
  // of its own.
  char* buffer = nullptr;
  size_t size = 0;
  ssize_t read;
  while ((read = getline(&buffer, &size, file.get())) >= 0) {
    AddLine(TString(std::string_view(buffer, static_cast<size_t>(read))));
  }
  std::free(buffer);
  return std::ferror(file.get()) == 0;
}

bool TKeyValueFile::Parse(const char* text) {
  if (text == nullptr) return true;
  const std::string_view all(text);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    AddLine(TString(all.substr(start, end - start)));
    start = end + 1;
  }
  return true;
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
