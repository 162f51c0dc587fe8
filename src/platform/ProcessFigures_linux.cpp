#include "platform/ProcessFigures.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/FileSystem.h"

namespace ov::platform {

namespace {

Error ReadWholeFile(const char* path, std::string& text) {
  std::vector<std::uint8_t> bytes;
  if (Error error = FileSystem::Real().ReadFile(path, bytes)) return error;
  text.assign(bytes.begin(), bytes.end());
  return {};
}

// The number after "<key>:" at the start of a line of a "key: value [kB]" file; kB values
// become bytes.
bool FindValue(const std::string& text, const std::string& key, uint64_t& value) {
  const std::string label = key + ":";
  std::size_t at = text.compare(0, label.size(), label) == 0 ? 0 : text.find("\n" + label);
  if (at == std::string::npos) return false;
  if (text[at] == '\n') ++at;
  at += label.size();  // just after the ':'
  const char* start = text.c_str() + at;
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(start, &end, 10);
  if (end == start || errno != 0) return false;
  value = number;
  std::size_t unit = static_cast<std::size_t>(end - text.c_str());
  while (unit < text.size() && text[unit] == ' ') ++unit;
  if (text.compare(unit, 2, "kB") == 0) value *= 1024;
  return true;
}

}  // namespace

Error ReadOwnProcessFigures(ProcessFigures& figures) {
  figures = ProcessFigures{};
  std::string status;
  if (Error error = ReadWholeFile("/proc/self/status", status)) return error;
  uint64_t threads = 0;
  FindValue(status, "VmRSS", figures.workingSetBytes);
  FindValue(status, "VmHWM", figures.peakWorkingSetBytes);
  if (FindValue(status, "Threads", threads)) figures.threadCount = static_cast<uint32_t>(threads);

  std::string stat;
  if (Error error = ReadWholeFile("/proc/self/stat", stat)) return error;
  // The command name in parentheses may hold blanks and ')'; the fields follow the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return Error(EINVAL, "parse /proc/self/stat: no ')'");
  std::istringstream fields(stat.substr(close + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  // Fields 14, 15 (user, system time) and 22 (start time) in clock ticks; 3 is values[0].
  if (values.size() < 20) return Error(EINVAL, "parse /proc/self/stat: too few fields");
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const double user = std::strtod(values[11].c_str(), nullptr);
  const double system = std::strtod(values[12].c_str(), nullptr);
  const double started = std::strtod(values[19].c_str(), nullptr);
  figures.cpuSeconds = (user + system) / ticks;

  std::string uptime;
  if (Error error = ReadWholeFile("/proc/uptime", uptime)) return error;
  const double up = std::strtod(uptime.c_str(), nullptr);
  figures.runSeconds = std::max(0.0, up - started / ticks);
  return {};
}

Error ReadHostMemory(HostMemory& memory) {
  memory = HostMemory{};
  std::string text;
  if (Error error = ReadWholeFile("/proc/meminfo", text)) return error;
  if (!FindValue(text, "MemAvailable", memory.availableBytes)) {
    return Error(EINVAL, "parse /proc/meminfo: no MemAvailable");
  }
  FindValue(text, "SwapTotal", memory.swapTotalBytes);
  FindValue(text, "SwapFree", memory.swapFreeBytes);
  return {};
}

Error ListProcessNames(std::vector<std::string>& names) {
  names.clear();
  DIR* folder = ::opendir("/proc");
  if (folder == nullptr) return Error::FromErrno("opendir", "/proc", errno);
  std::vector<long> pids;
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid > 0 && end != entry->d_name && *end == '\0') pids.push_back(pid);
  }
  ::closedir(folder);
  std::sort(pids.begin(), pids.end());
  for (long pid : pids) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    // A process that ended meanwhile is simply left out.
    if (in && std::getline(in, name) && !name.empty()) names.push_back(name);
  }
  return {};
}

}  // namespace ov::platform
