// TStatisticsBlockSource: the bytes of one statistics data file as a range read takes them.
// Opened once for a whole read. Where the blocks the read needs lie close together (a flush
// writes every collection's block side by side, so a read of many agents needs most of the
// file), they are read ahead in one read; every other byte range is read from the file when
// asked for, through a small window, so a block's header and samples take one read. One
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/TString.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/MappedMemory.h"

namespace ov {

class TStatisticsBlockSource {
 public:
  // Bytes a read outside the read-ahead part fetches at least: a block of a few samples and
  // the header of the next.
  static constexpr size_t kWindow = 4096;
  // The read-ahead part is read when the needed blocks are at least this share (1/n) of the
  // blocks it holds; below, reading the blocks between them would cost more than it saves.
  static constexpr size_t kDenseShare = 4;

  TStatisticsBlockSource(platform::FileSystem& fileSystem, const TString& dataFileName)
      : m_fileSystem(fileSystem), m_name(dataFileName) {}
  TStatisticsBlockSource(const TStatisticsBlockSource&) = delete;
  TStatisticsBlockSource& operator=(const TStatisticsBlockSource&) = delete;

  // Opens the data file and takes its length; false when it cannot be opened.
  bool Open();
  bool IsOpen() const { return m_file.IsOpen(); }
  int64_t GetLength() const { return m_length; }

  // Reads ahead, in one read, the file from `first` (the first needed block's start) to
  // `last` (the last one's start) and a window beyond it, when that part fits `budget` and the
  // `needed` blocks are dense enough among the `blocks` of the whole file (taken as evenly
  // spread). Returns the bytes held (0 when it read nothing ahead). Offsets from a damaged
  // index cost only speed: Read checks every range.
  // REQUIRES: IsOpen().
  size_t Prefetch(uint32_t first, uint32_t last, size_t needed, size_t blocks, size_t budget);

  // The bytes [offset, offset + size): from the read-ahead part or the window when they hold
  // them all, else read from the file. Valid until the next call. Null on a short read.
  const uint8_t* Read(int64_t offset, size_t size);

  // Reads that went to the file (for tests and benchmarks).
  size_t GetFileReads() const { return m_fileReads; }

 private:
  platform::FileSystem& m_fileSystem;
  TString m_name;
  platform::File m_file;
  int64_t m_length = 0;
  size_t m_fileReads = 0;
  // The read-ahead part: a mapping, since a fresh heap block of megabytes would be faulted
  // in page by page.
  platform::MappedMemory m_ahead;
  int64_t m_aheadStart = 0;
  size_t m_aheadSize = 0;
  std::vector<uint8_t> m_window;
  int64_t m_windowStart = -1;
};

}  // namespace ov
