// Test helper: settings blocks in a scratch data file. Write runs a writer over a new file;
// OpenAt opens one and stops on the first entry with the given name, where a record's
// LoadSettings expects the file to stand. One thread.
#pragma once

#include <functional>
#include <string>

#include "foundation/TDataFile.h"

namespace ov {

class TSettingsBlockFile {
 public:
  // Creates `path` and lets `writer` fill it; closed before it returns.
  static void Write(const std::string& path, const std::function<void(TDataFile&)>& writer);
  // Opens `path` into `file` and walks the top level to the entry `tag`; false when absent.
  static bool OpenAt(TDataFile& file, const std::string& path, const char* tag);
  // The whole file, byte for byte.
  static std::string ReadBytes(const std::string& path);
};

}  // namespace ov
