// The hosts of the benchmarks' large models: host i is named "host-<i>" (five digits) and has
// an address of its own in 10.0.0.0/8. Made without a context: adding it to the object store
// gives it the manager's.
#pragma once

#include "core/TTavrixObject.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

inline TRefPtr<TTavrixObject> MakeBenchHost(int i) {
  TRefPtr<TTavrixObject> host(new TTavrixObject());
  host->SetName(TString::Formatted("host-%05d", i));
  host->SetDestination(TString::Formatted("10.%d.%d.%d", i / 65536, (i / 256) % 256, i % 256));
  return host;
}

}  // namespace ov
