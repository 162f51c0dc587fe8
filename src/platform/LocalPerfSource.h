// The performance data of this machine, read from /proc and statvfs and published in the
// layout of PerfDataLayout.h, so that the walkers and the counter arithmetic run on real
// figures. Objects: "Processor" (instances "0".."n-1" and "_Total"), "Memory" (no
// instances), "Paging File" (one instance per swap area and "_Total"), "LogicalDisk" (one
// per mount point of a disk file system and "_Total"), "Network Interface" (one per
// interface) and "Process" (one per process, named as /proc names it); "Global" asks for
// all of them. Any other host is refused with kPerfBadNetPath. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/PerfSource.h"

namespace ov::platform {

class LocalPerfSource final : public PerfSource {
 public:
  // procRoot: the folder the figures are read from (tests hand in a fixture).
  explicit LocalPerfSource(std::string procRoot = "/proc");

  // Connects nothing: the local host needs no share connection.
  int32_t ConnectShare(const std::string& host, const std::string& user,
                       const std::string& password) override;
  uint32_t LoadCounterNames(const std::string& host, std::vector<uint8_t>& text) override;
  uint32_t QueryData(const std::string& host, const std::string& items,
                     std::vector<uint8_t>& buffer, uint32_t& size) override;

  // The block of the objects named by `items`, made now. An object whose figures cannot be
  // read is left out; the first such failure is the result (the block is made all the same).
  Error BuildBlock(const std::string& items, std::vector<uint8_t>& block) const;
  // The failure of the last block made (empty when every object could be read).
  Error LastError() const;

  // The (index, name) pairs of the counter-name index.
  static const std::vector<std::pair<uint32_t, std::string>>& CounterNames();

 private:
  bool Serves(const std::string& host);

  std::string m_procRoot;
  mutable std::mutex m_mutex;
  std::set<std::string> m_localNames;  // names already found to mean this machine
  mutable Error m_lastError;
};

}  // namespace ov::platform
