#include "actions/TaskClasses.h"

#include "actions/TSendMessageTask.h"
#include "actions/TShutdownTask.h"

namespace ov {

void RegisterTaskClasses(TClassRegistry& registry) {
  registry.Register(TShutdownTask::ClassRecord());
  registry.Register(TSendMessageTask::ClassRecord());
}

}  // namespace ov
