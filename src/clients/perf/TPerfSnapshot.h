// TPerfSnapshot: one data block of a host's performance data, fetched for a query and walked
// with TPerfObjectList. The block is checked when it arrives (signature, header and total
// length inside the bytes received) and the walkers check every record against the end of
// its block and of its parent, so a damaged block never makes them read outside it. Used on
// one thread, on the stack; the objects and instances taken from it live no longer than it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/TPerfHost.h"
#include "foundation/TString.h"

namespace ov {

class TPerfSnapshot {
 public:
  // The largest block accepted and the most tries for a larger buffer: a source that asks
  // for ever more room must not hold a query, or the memory, for ever.
  static constexpr std::size_t kMaxBlockBytes = 64u << 20;
  static constexpr int kMaxTries = 16;

  TPerfSnapshot() = default;
  TPerfSnapshot(const TPerfSnapshot&) = delete;
  TPerfSnapshot& operator=(const TPerfSnapshot&) = delete;

  // Fetches the block of the named objects (names of the host's index, or words such as
  // "Global") from the host's source; false when there is no host, the source refuses, the
  // block is not one, or it stays too large.
  bool Take(const TString& names, TPerfHost* host, const TString& hostName);
  // Turns the names into the source's items: the index of the whole text, or of each word,
  // "%u " each; a word that is no name passes as "%s ". Cut to 255 bytes.
  static bool ConvertItemNames(const TString& names, const TPerfHost& host, TString& items);
  // A block received from elsewhere (a recording, a fuzzer), checked as Take checks it.
  bool Adopt(std::vector<uint8_t> block, TPerfHost* host);

  uint32_t GetObjectCount() const;
  // Offset of the first object, or 0 without a block.
  std::size_t GetFirstObjectOffset() const;
  void Dispose();
  bool HasBlock() const { return !m_block.empty(); }

  const uint8_t* Data() const { return m_block.data(); }
  std::size_t Size() const { return m_block.size(); }
  TPerfHost* GetHost() const { return m_host; }
  int64_t GetPerfTime() const;
  int64_t GetPerfFreq() const;
  int64_t GetPerfTime100nSec() const;
  // Number of tries the last Take made (for tests of the growth).
  int GetTries() const { return m_tries; }

 private:
  TPerfHost* m_host = nullptr;
  std::vector<uint8_t> m_block;  // the valid block, TotalByteLength long; empty for none
  int m_tries = 0;
};

}  // namespace ov
