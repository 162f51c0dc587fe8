// Registers the task classes that can be created by name (TShutdownTask, TSendMessageTask)
// into a class registry. Called by the starting thread after the agent classes, so the agent
// kinds keep their registry positions.
#pragma once

#include "foundation/TClassRegistry.h"

namespace ov {

void RegisterTaskClasses(TClassRegistry& registry);

}  // namespace ov
