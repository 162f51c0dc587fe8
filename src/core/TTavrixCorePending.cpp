// A cascade step whose records are not in the core yet: it becomes its record's own
// operation when that record is added, and this file goes.
#include "core/TTavrixCore.h"

namespace ov {

void TTavrixCore::ValidateDependencyTrees() {}

}  // namespace ov
