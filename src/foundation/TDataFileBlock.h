// TDataFileBlock: a copy of one entry of a data file with its whole sub-tree (name, data bytes,
// the two user values, the entries below it), read from one file and written unchanged into
// another. Lets a writer keep the blocks of a part that is not there to read them.
// A plain value; the data files it touches are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TString.h"

namespace ov {

struct TDataFileBlock {
  TString name;
  std::string data;
  std::uint32_t userA = 0;
  std::uint32_t userB = 0;
  bool hasSubDir = false;
  std::vector<TDataFileBlock> children;

  // The entry at which GetNext stopped (name: what GetNext returned), with everything below
  // it; the cursor is back on that entry afterwards, so the caller's GetNext goes on with the
  // next one. Throws as the file's reads do.
  static TDataFileBlock Read(TDataFile& file, const TString& name);
  // Writes the entry and its sub-tree at the writer's current level.
  void Write(TDataFile& file) const;

  bool operator==(const TDataFileBlock&) const = default;
};

}  // namespace ov
