// TKeyValueFile: reads a text file of key=value lines (init.cfg, jelm.dat) into name/value
// pairs in file order and answers lookups by key, ignoring case. The file is only read, so a
// read-only file works. Used by one thread at a time.
#pragma once

#include <string_view>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "platform/FileSystem.h"

namespace ov {

class TKeyValueFile {
 public:
  struct TPair {
    TString name;
    TString value;
  };

  TKeyValueFile() = default;
  virtual ~TKeyValueFile() = default;

  // Appends the pairs of the file. Blank lines and lines beginning with '#' or '[' are
  // skipped; a line is split at its first '=', name and value trimmed, and kept only when both
  // are non-empty. True when the file was read to its end; false, adding nothing, when it
  // cannot be opened or read.
  bool Load(const char* name, platform::FileSystem& files = platform::FileSystem::Real());
  // The same over text already in memory (always true).
  bool Parse(const char* text);

  // The value of the first pair whose name equals key ignoring case; empty when none does.
  TString GetValue(const char* key) const;

  int GetCount() const { return m_pairs.GetCount(); }
  const TPair& GetAt(int index) const { return m_pairs.GetAt(index); }

 private:
  void AddLines(std::string_view all);
  void AddLine(TString line);

  TPtrArray<TPair> m_pairs;
};

}  // namespace ov
