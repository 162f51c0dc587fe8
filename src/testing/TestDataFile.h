// Test-only helpers for records that store themselves as settings blocks: write a data file
// from a save callback, open one with the cursor on a named top-level entry, and list the
// entry names and data lengths of a block's sub-directory.
#pragma once

#include <string>

#include "foundation/TDataFile.h"

namespace ov::testfiles {

// Creates `path` and lets `save` write its entries.
template <typename Save>
void WriteDataFile(const std::string& path, Save save) {
  TDataFile file;
  file.Create(path.c_str());
  save(file);
  file.Close();
}

// Opens `path` and moves the cursor to the first top-level entry named `name`; false when
// there is none.
inline bool OpenAtEntry(TDataFile& file, const std::string& path, const char* name) {
  file.Open(path.c_str());
  for (TString entry = file.GetNext(); !entry.IsEmpty(); entry = file.GetNext()) {
    if (entry == name) return true;
  }
  return false;
}

// "NAME:length,NAME:length{...}" of the sub-directory of the cursor's entry, recursively; the
// cursor is back on the entry afterwards.
inline std::string BlockLayout(TDataFile& file) {
  std::string out;
  if (!file.GetSubDir()) return out;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (!out.empty()) out += ",";
    out += name.CStr();
    out += ":" + std::to_string(file.GetDataLength());
    const std::string inner = BlockLayout(file);
    if (!inner.empty()) out += "{" + inner + "}";
  }
  file.GetParent();
  return out;
}

}  // namespace ov::testfiles
