#include "testing/TRunningProgram.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/ProcessFigures.h"
#include "testing/WaitUntil.h"

namespace ov {

using namespace std::chrono_literals;

TRunningProgram::TRunningProgram(const std::vector<std::string>& argv) {
  m_error = m_process.Start(argv).Text();
}

TRunningProgram::~TRunningProgram() {
  if (!m_error.empty()) return;
  m_process.Signal(SIGTERM);
  if (!m_process.Wait(10s)) {
    m_process.Signal(SIGKILL);
    m_process.Wait();
  }
}

int CountProcesses(const std::string& prefix) {
  std::vector<platform::ProcessEntry> processes;
  if (platform::ListProcesses(processes)) return 0;
  int count = 0;
  for (const auto& process : processes) count += process.name.starts_with(prefix) ? 1 : 0;
  return count;
}

std::vector<std::string> FullCpuLoadCommand(int seconds) {
  const long processors = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  return {"stress-ng",
          "--cpu",
          std::to_string(processors),
          "--taskset",
          "0-" + std::to_string(processors - 1),
          "--timeout",
          std::to_string(seconds) + "s"};
}

TFullCpuLoad::TFullCpuLoad() : m_stress(FullCpuLoadCommand(20)) {
  m_error = m_stress.GetStartError();
  if (!m_error.empty()) return;
  // The stressor's workers run once there are several processes of its name.
  if (!WaitUntil([] { return CountProcesses("stress-ng") >= 2; }, 10s, 50ms)) {
    m_error = "the workers of stress-ng did not start within 10 s";
  }
}

}  // namespace ov
