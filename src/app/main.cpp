// Process entry of the Orvanta server: the command line decides whether this process
// installs, removes, starts or stops the systemd service, runs as that service, or runs the
// server in this console (-d) or in the background (-f).
#include "actions/TaskClasses.h"
#include "agents/BuiltAgentClasses.h"
#include "app/TAppCoreFactory.h"
#include "core/TTavrixCoreRunner.h"
#include "core/TTavrixService.h"
#include "foundation/TClassRegistry.h"

int main(int argc, char** argv) {
  // The agent kinds are made by class name (settings load, working copies, auto-scan): their
  // records go into the registry before anything reads it.
  ov::RegisterBuiltAgentClasses(ov::GetClassRegistry());
  // The task classes after them, so the agent kinds keep their registry positions.
  ov::RegisterTaskClasses(ov::GetClassRegistry());
  // The parts of the subsystems above the core reach the manager through this factory; a part
  // it does not make is absent and the manager runs without it.
  ov::TAppCoreFactory parts;
  ov::TTavrixService service(ov::MakeTavrixCoreFactory(parts));
  return service.ProcessCommandLine(argc, argv);
}
