#include "foundation/TIdCounter.h"

namespace ov {

TIdCounter& GetIdCounter() {
  static TIdCounter counter;
  return counter;
}

}  // namespace ov
