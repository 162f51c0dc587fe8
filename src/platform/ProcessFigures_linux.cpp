#include "platform/ProcessFigures.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/FileSystem.h"

namespace ov::platform {

namespace {

Error ReadWholeFile(const std::string& path, std::string& text) {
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

// A whole decimal number (digits only, within 64 bits).
bool ParseNumber(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  value = n;
  return true;
}

// The kernel writes blanks, tabs, newlines and backslashes of names in its tables as "\ooo".
std::string DecodeOctalEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool ParseProcessStat(const std::string& text, ProcessEntry& entry) {
  entry = ProcessEntry{};
  // The command name in parentheses may hold blanks and ')'; the fields follow the last ')'.
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long pid = std::strtoul(text.c_str(), &end, 10);
  if (end == text.c_str() || errno != 0 || pid > 0xFFFFFFFFul) return false;
  entry.pid = static_cast<uint32_t>(pid);
  entry.name = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value && values.size() < 22;) values.push_back(value);
  // Fields 14, 15 (user, system time), 22 (start time) in clock ticks and 24 (resident pages);
  // field 3 is values[0].
  if (values.size() < 22) return false;
  uint64_t user = 0, system = 0, started = 0, pages = 0;
  if (!ParseNumber(values[11], user) || !ParseNumber(values[12], system) ||
      !ParseNumber(values[19], started)) {
    return false;
  }
  // The resident set is signed in the kernel's text; a negative one counts as none.
  if (values[21].empty() || values[21][0] != '-') ParseNumber(values[21], pages);
  entry.cpuTicks = user + system;
  entry.startTicks = started;
  entry.workingSetBytes = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return true;
}

uint64_t ClockTicksPerSecond() {
  const long ticks = ::sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<uint64_t>(ticks) : 100;
}

int RaiseOpenFileLimit() {
  static const int limit = [] {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 1024;
    if (files.rlim_cur < files.rlim_max) {
      const rlim_t wanted = files.rlim_max;
      files.rlim_cur = wanted;
      if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::getrlimit(RLIMIT_NOFILE, &files);
    }
    return static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 30));
  }();
  return limit;
}

bool ReturnFreeHeapMemory() { return ::malloc_trim(0) != 0; }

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
  ProcessEntry own;
  if (!ParseProcessStat(stat, own)) return Error(EINVAL, "parse /proc/self/stat: not a stat line");
  const double ticks = static_cast<double>(ClockTicksPerSecond());
  figures.cpuSeconds = static_cast<double>(own.cpuTicks) / ticks;

  std::string uptime;
  if (Error error = ReadWholeFile("/proc/uptime", uptime)) return error;
  const double up = std::strtod(uptime.c_str(), nullptr);
  figures.runSeconds = std::max(0.0, up - static_cast<double>(own.startTicks) / ticks);
  return {};
}

Error ReadHostMemory(HostMemory& memory, const std::string& procRoot) {
  memory = HostMemory{};
  const std::string path = procRoot + "/meminfo";
  std::string text;
  if (Error error = ReadWholeFile(path, text)) return error;
  if (!FindValue(text, "MemAvailable", memory.availableBytes)) {
    return Error(EINVAL, "parse " + path + ": no MemAvailable");
  }
  FindValue(text, "SwapTotal", memory.swapTotalBytes);
  FindValue(text, "SwapFree", memory.swapFreeBytes);
  return {};
}

Error ListProcesses(std::vector<ProcessEntry>& processes, const std::string& procRoot) {
  processes.clear();
  std::vector<std::string> names;
  if (Error error = FileSystem::Real().ListDirectory(procRoot, names)) return error;
  std::vector<uint32_t> pids;
  for (const std::string& name : names) {
    uint64_t pid = 0;
    if (ParseNumber(name, pid) && pid > 0 && pid <= 0xFFFFFFFFu) {
      pids.push_back(static_cast<uint32_t>(pid));
    }
  }
  std::sort(pids.begin(), pids.end());
  for (uint32_t pid : pids) {
    std::string text;
    ProcessEntry entry;
    // A process that ended meanwhile, or whose line cannot be read, is left out.
    if (ReadWholeFile(procRoot + "/" + std::to_string(pid) + "/stat", text)) continue;
    if (!ParseProcessStat(text, entry) || entry.pid != pid) continue;
    processes.push_back(std::move(entry));
  }
  return {};
}

Error ListProcessNames(std::vector<std::string>& names, const std::string& procRoot) {
  names.clear();
  std::vector<ProcessEntry> processes;
  if (Error error = ListProcesses(processes, procRoot)) return error;
  for (ProcessEntry& process : processes) {
    if (!process.name.empty()) names.push_back(std::move(process.name));
  }
  return {};
}

Error ReadProcessorTimes(std::vector<ProcessorTimes>& processors, const std::string& procRoot) {
  processors.clear();
  const std::string path = procRoot + "/stat";
  std::string text;
  if (Error error = ReadWholeFile(path, text)) return error;
  std::istringstream lines(text);
  std::vector<std::pair<uint64_t, ProcessorTimes>> found;
  for (std::string line; std::getline(lines, line);) {
    // "cpuN user nice system idle iowait irq softirq steal ..."; the "cpu " line is the sum.
    if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') {
      continue;
    }
    std::istringstream fields(line.substr(3));
    std::string number;
    fields >> number;
    uint64_t n = 0;
    std::vector<uint64_t> times;
    for (std::string value; fields >> value && times.size() < 8;) {
      uint64_t t = 0;
      if (!ParseNumber(value, t)) return Error(EINVAL, "parse " + path + ": bad time in " + line);
      times.push_back(t);
    }
    if (!ParseNumber(number, n) || times.size() < 4) {
      return Error(EINVAL, "parse " + path + ": short processor line " + line);
    }
    times.resize(8, 0);
    ProcessorTimes processor;
    processor.idle = times[3] + times[4];
    processor.busy = times[0] + times[1] + times[2] + times[5] + times[6] + times[7];
    found.emplace_back(n, processor);
  }
  if (found.empty()) return Error(EINVAL, "parse " + path + ": no processor lines");
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : found) processors.push_back(entry.second);
  return {};
}

Error ReadSwapAreas(std::vector<SwapArea>& areas, const std::string& procRoot) {
  areas.clear();
  const std::string path = procRoot + "/swaps";
  std::string text;
  if (Error error = ReadWholeFile(path, text)) return error;
  std::istringstream lines(text);
  std::string header;
  if (!std::getline(lines, header) || header.compare(0, 8, "Filename") != 0) {
    return Error(EINVAL, "parse " + path + ": no header line");
  }
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // "name type size used priority", sizes in KiB; a name's blanks are written as \040.
    std::istringstream fields(line);
    std::string name, type, size, used;
    SwapArea area;
    uint64_t sizeKiB = 0, usedKiB = 0;
    if (!(fields >> name >> type >> size >> used) || !ParseNumber(size, sizeKiB) ||
        !ParseNumber(used, usedKiB)) {
      return Error(EINVAL, "parse " + path + ": bad line " + line);
    }
    area.name = DecodeOctalEscapes(name);
    area.sizeBytes = sizeKiB * 1024;
    area.usedBytes = usedKiB * 1024;
    areas.push_back(std::move(area));
  }
  return {};
}

Error ReadNetworkInterfaces(std::vector<NetworkInterfaceBytes>& interfaces,
                            const std::string& procRoot) {
  interfaces.clear();
  const std::string path = procRoot + "/net/dev";
  std::string text;
  if (Error error = ReadWholeFile(path, text)) return error;
  std::istringstream lines(text);
  std::string header;
  // Two header lines, then "name: rx bytes packets errs drop fifo frame compressed multicast
  // tx bytes ...".
  if (!std::getline(lines, header) || !std::getline(lines, header) ||
      header.find('|') == std::string::npos) {
    return Error(EINVAL, "parse " + path + ": no header lines");
  }
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return Error(EINVAL, "parse " + path + ": bad line " + line);
    NetworkInterfaceBytes entry;
    entry.name = line.substr(0, colon);
    const std::size_t first = entry.name.find_first_not_of(' ');
    entry.name = first == std::string::npos ? std::string() : entry.name.substr(first);
    std::istringstream fields(line.substr(colon + 1));
    std::vector<uint64_t> values;
    for (std::string value; fields >> value && values.size() < 9;) {
      uint64_t v = 0;
      if (!ParseNumber(value, v)) return Error(EINVAL, "parse " + path + ": bad line " + line);
      values.push_back(v);
    }
    if (entry.name.empty() || values.size() < 9) {
      return Error(EINVAL, "parse " + path + ": bad line " + line);
    }
    entry.receivedBytes = values[0];
    entry.sentBytes = values[8];
    interfaces.push_back(std::move(entry));
  }
  return {};
}

Error ListMountPoints(std::vector<std::string>& mountPoints, const std::string& procRoot) {
  mountPoints.clear();
  const std::string path = procRoot + "/self/mounts";
  std::string text;
  if (Error error = ReadWholeFile(path, text)) return error;
  // The kernel's own file systems and memory-backed ones hold no disk space.
  static const char* const kNotDisks[] = {
      "proc",      "sysfs",  "devtmpfs", "devpts",   "tmpfs",      "cgroup",      "cgroup2",
      "mqueue",    "debugfs", "tracefs", "securityfs", "pstore",   "bpf",         "configfs",
      "fusectl",   "hugetlbfs", "autofs", "binfmt_misc", "rpc_pipefs", "nsfs",      "efivarfs",
      "selinuxfs", "ramfs",   "nfsd"};
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type)) {
      return Error(EINVAL, "parse " + path + ": bad line " + line);
    }
    if (std::find(std::begin(kNotDisks), std::end(kNotDisks), type) != std::end(kNotDisks)) {
      continue;
    }
    std::string decoded = DecodeOctalEscapes(mountPoint);
    if (std::find(mountPoints.begin(), mountPoints.end(), decoded) == mountPoints.end()) {
      mountPoints.push_back(std::move(decoded));
    }
  }
  return {};
}

}  // namespace ov::platform
