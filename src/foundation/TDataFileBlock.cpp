#include "foundation/TDataFileBlock.h"

#include "foundation/TException.h"

namespace ov {

namespace {

// A sub-tree deeper than the file format allows is refused by GetSubDir's own checks; this
// bound only keeps the recursion finite whatever the file holds.
constexpr int kMaxDepth = TDataFile::kMaxDepth;

// budget: the bytes the copy may still take. Entries of a damaged file may all point at the
// same large data; a copy is never larger than the file it comes from.
TDataFileBlock ReadAt(TDataFile& file, const TString& name, int depth, std::uint64_t& budget) {
  TDataFileBlock block;
  block.name = name;
  block.userA = file.GetUserA();
  block.userB = file.GetUserB();
  const std::uint32_t length = file.GetDataLength();
  if (length > budget) {
    throw TException("Entry data larger than its file", "TDataFileBlock", __LINE__);
  }
  budget -= length;
  if (length > 0) {
    // Enciphered reads deliver whole 8-byte blocks: room for the rounded length.
    block.data.resize((static_cast<size_t>(length) + 7) & ~size_t{7});
    file.GetFile()->Read(block.data.data(), length);
    block.data.resize(length);
  }
  if (depth < kMaxDepth && file.GetSubDir()) {
    block.hasSubDir = true;
    for (TString child = file.GetNext(); !child.IsEmpty(); child = file.GetNext()) {
      // A version 1 file shows each sub-directory's header; the writer makes its own.
      if (child == TDataFile::kDirectoryHeader) continue;
      block.children.push_back(ReadAt(file, child, depth + 1, budget));
    }
    file.GetParent();
  }
  return block;
}

}  // namespace

TDataFileBlock TDataFileBlock::Read(TDataFile& file, const TString& name) {
  const std::int64_t fileLength = file.GetFile()->GetLength();
  std::uint64_t budget = fileLength > 0 ? static_cast<std::uint64_t>(fileLength) : 0;
  return ReadAt(file, name, 0, budget);
}

void TDataFileBlock::Write(TDataFile& file) const {
  file.BeginEntry(name);
  if (!data.empty()) file.GetFile()->Write(data.data(), static_cast<std::uint32_t>(data.size()));
  file.EndEntry(userA, userB);
  if (!hasSubDir) return;
  file.BeginSubDir();
  for (const TDataFileBlock& child : children) child.Write(file);
  file.EndSubDir();
}

}  // namespace ov
