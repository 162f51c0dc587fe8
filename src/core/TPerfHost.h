// TPerfHost: one host's counter-name index, the table that turns the names of performance
// objects and counters into the numbers of its data blocks. Made and loaded once by the
// performance-data reader, read-only afterwards, so its look-ups take no lock; reference
// counted so that a query may hold it; it names the source it was loaded from, which its
// data blocks are read from. REQUIRES: the source outlives every query on the record (the
// reader that owns both lives as long as the manager).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "platform/PerfSource.h"

namespace ov {

class TPerfHost : public TRefCounted {
 public:
  // Loads the index of `hostName` from the source ("LocalMachine" names a host given
  // without a name); false when the source cannot give it.
  bool LoadCounterIndex(const TString& hostName, platform::PerfSource& source);
  // Fills the index from the text of the pairs (decimal index, name), each zero-terminated,
  // ended by an empty string or the end of the bytes.
  void ParseCounterNames(const uint8_t* text, std::size_t size);

  const TString& GetHostName() const { return m_hostName; }
  // The source the index came from; null before a successful load.
  platform::PerfSource* GetSource() const { return m_source; }
  // The index of the first entry of that name, case ignored; 0 (no index) when none.
  uint32_t FindIndex(const TString& name) const;
  // The name of the first entry with that index; empty when none.
  TString FindName(uint32_t index) const;
  int GetEntryCount() const { return static_cast<int>(m_index.size()); }

 private:
  struct TEntry {
    TString name;
    uint32_t index = 0;
  };
  TString m_hostName;
  platform::PerfSource* m_source = nullptr;
  std::vector<TEntry> m_index;  // in text order
};

}  // namespace ov
