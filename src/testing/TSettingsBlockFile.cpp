#include "testing/TSettingsBlockFile.h"

#include <fstream>
#include <iterator>

namespace ov {

void TSettingsBlockFile::Write(const std::string& path,
                               const std::function<void(TDataFile&)>& writer) {
  TDataFile file;
  file.Create(path.c_str());
  writer(file);
  file.Close();
}

bool TSettingsBlockFile::OpenAt(TDataFile& file, const std::string& path, const char* tag) {
  file.Open(path.c_str());
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == tag) return true;
  }
  return false;
}

std::string TSettingsBlockFile::ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ov
