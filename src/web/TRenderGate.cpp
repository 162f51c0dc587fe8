#include "web/TRenderGate.h"

#include <thread>

namespace ov {

long TRenderGate::DefaultSlots() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 0 ? static_cast<long>(processors) : 1;
}

}  // namespace ov
