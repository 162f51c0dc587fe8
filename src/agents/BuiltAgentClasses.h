// Registers the agent kinds this library builds into a class registry at start-up
// (TAgentRegistry::RegisterAgentClasses places each at its kind's position). Called by the
// starting thread before the registry is used.
#pragma once

#include "foundation/TClassRegistry.h"

namespace ov {

void RegisterBuiltAgentClasses(TClassRegistry& registry);

}  // namespace ov
