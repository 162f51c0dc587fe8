// Test helpers: a program a test starts and stops again whatever the test's outcome, and a
// full load of every processor made with stress-ng (the cases that use it must run alone).
// Each object belongs to one test; not thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace ov {

// Starts the program at once; the destructor ends it (TERM, then KILL after 10 s).
class TRunningProgram {
 public:
  explicit TRunningProgram(const std::vector<std::string>& argv);
  ~TRunningProgram();
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;

  // Empty when the program started; otherwise why it did not.
  const std::string& GetStartError() const { return m_error; }

 private:
  platform::ChildProcess m_process;
  std::string m_error;
};

// How many processes run whose name starts with `prefix` (0 when they cannot be listed).
int CountProcesses(const std::string& prefix);

// stress-ng's command line for a worker on every online processor of the machine for
// `seconds`. The workers are spread over all of them even when this process may run on fewer
// (a run limited with taskset): the load is asked of the whole machine's processor time.
std::vector<std::string> FullCpuLoadCommand(int seconds);

// stress-ng on every processor for 20 s; the constructor returns once its workers run.
class TFullCpuLoad {
 public:
  TFullCpuLoad();

  // Empty once the workers run; otherwise why they do not.
  const std::string& GetError() const { return m_error; }

 private:
  TRunningProgram m_stress;
  std::string m_error;
};

}  // namespace ov
