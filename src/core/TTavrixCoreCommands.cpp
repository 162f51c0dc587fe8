// The manager's operations behind the command interface (TCLCmd).
#include <algorithm>

#include "core/TTavrixCore.h"

namespace ov {

TString TTavrixCore::FormatUptime(int64_t seconds) {
  const int64_t up = std::max<int64_t>(0, seconds);
  const int64_t days = up / 86400;
  return TString::Formatted("Uptime: %d days, %d hours, %d minutes", static_cast<int>(days),
                            static_cast<int>(up / 3600 - 24 * days),
                            static_cast<int>(up / 60 - 60 * (up / 3600)));
}

}  // namespace ov
