// TStatisticsCatalogue: the fixed list of statistics parameter types (status, test time, ping
// time, CPU load ...) that agents copy their parameters from and that charts and reports take
// names and units from. Owned by the statistics database; built once, read-only afterwards,
// so it needs no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/TStatisticsParameter.h"

namespace ov {

class TLanguage;

class TStatisticsCatalogue {
 public:
  // Creates the entries in catalogue order; names, descriptions and units of several types
  // are language texts. Replaces what was built before.
  void Build(const TLanguage& language);

  // The first entry of that type id, or null.
  const TStatisticsParameter* Find(uint8_t id) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // REQUIRES: 0 <= index < GetCount().
  const TStatisticsParameter* GetAt(int index) const { return m_entries[index].get(); }

 private:
  std::vector<std::unique_ptr<TStatisticsParameter>> m_entries;
};

}  // namespace ov
