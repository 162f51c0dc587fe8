// Starts a program from its argument vector with posix_spawnp, for the platform's own process
// classes (ChildProcess, ChildReaper): no shell, standard input from /dev/null, default
// signal handling and nothing blocked in the child. Stateless; safe from any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

// Output and error go to `outFd` / `errFd`, or to /dev/null where one is -1 (error then
// shares output's). `newSession` puts the child into a session of its own.
Error SpawnProgram(const std::vector<std::string>& argv, int outFd, int errFd, bool newSession,
                   pid_t& pid);

}  // namespace ov::platform
