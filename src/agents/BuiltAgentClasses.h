// The class records of the agent kinds this library builds, for the program's start-up
// registration (TAgentRegistry::RegisterAgentClasses places them at their kinds' positions).
// Called by the starting thread before the registry is used.
#pragma once

#include "foundation/TObject.h"
#include "foundation/TPtrArray.h"

namespace ov {

void AddBuiltAgentClasses(TPtrArray<TClassRecord*>& records);

}  // namespace ov
