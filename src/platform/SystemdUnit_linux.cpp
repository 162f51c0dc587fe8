#include "platform/SystemdUnit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ov::platform {

namespace {

bool IsSafeUserName(const std::string& user) {
  if (user.empty() || user.size() > 64 || user[0] == '-') {
    return false;
  }
  for (const char c : user) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '-';
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool HasControlCharacters(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return true;
    }
  }
  return false;
}

// One word of an ExecStart= line: in double quotes, with the characters that systemd would
// otherwise read as escapes, specifiers or variables escaped, so the path stays one argument
// exactly as it is.
std::string QuoteCommandWord(const std::string& word) {
  std::string quoted = "\"";
  for (const char c : word) {
    switch (c) {
      case '\\': quoted += "\\\\"; break;
      case '"': quoted += "\\\""; break;
      case '%': quoted += "%%"; break;
      case '$': quoted += "$$"; break;
      default: quoted += c;
    }
  }
  return quoted + "\"";
}

bool IsCapabilityName(const std::string& name) {
  if (name.rfind("CAP_", 0) != 0 || name.size() == 4) {
    return false;
  }
  for (const char c : name) {
    if (!((c >= 'A' && c <= 'Z') || c == '_')) {
      return false;
    }
  }
  return true;
}

}  // namespace

SystemdUnit::SystemdUnit(std::string name, std::string unitFolder, std::string systemctl)
    : m_unitName(std::move(name) + ".service"),
      m_unitFolder(std::move(unitFolder)),
      m_systemctl(std::move(systemctl)) {}

std::string SystemdUnit::UnitPath() const {
  std::string path = m_unitFolder;
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  return path + m_unitName;
}

Error SystemdUnit::BuildUnitText(const ServiceUnitSettings& settings, std::string& text) {
  if (!settings.user.empty() && !IsSafeUserName(settings.user)) {
    return Error(EINVAL, "invalid account name \"" + settings.user + "\"");
  }
  if (settings.executable.empty() || settings.executable[0] != '/' ||
      HasControlCharacters(settings.executable)) {
    return Error(EINVAL, "invalid executable path \"" + settings.executable + "\"");
  }
  if (HasControlCharacters(settings.description)) {
    return Error(EINVAL, "invalid description");
  }
  for (const std::string& capability : settings.capabilities) {
    if (!IsCapabilityName(capability)) {
      return Error(EINVAL, "invalid capability \"" + capability + "\"");
    }
  }

  text = "[Unit]\n";
  text += "Description=" + settings.description + "\n";
  text += "Wants=network-online.target\n";
  text += "After=network-online.target\n";
  text += "\n[Service]\n";
  // The server reports readiness and stopping itself (READY=1, STOPPING=1).
  text += "Type=notify\n";
  text += "ExecStart=" + QuoteCommandWord(settings.executable) + "\n";
  if (!settings.user.empty()) {
    text += "User=" + settings.user + "\n";
  }
  if (!settings.capabilities.empty()) {
    std::string list;
    for (const std::string& capability : settings.capabilities) {
      list += (list.empty() ? "" : " ") + capability;
    }
    text += "AmbientCapabilities=" + list + "\n";
  }
  text += "TimeoutStopSec=" + std::to_string(settings.stopTimeout.count()) + "\n";
  text += "\n[Install]\n";
  text += "WantedBy=multi-user.target\n";
  return {};
}

Error SystemdUnit::WriteUnitFile(const std::string& text) const {
  const std::string path = UnitPath();
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return Error::FromErrno("open", path, errno);
  }
  // The umask must not take away the read bits systemd and the administrator rely on.
  fchmod(fd, 0644);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      close(fd);
      unlink(path.c_str());
      return Error::FromErrno("write", path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    const int error = errno;
    unlink(path.c_str());
    return Error::FromErrno("close", path, error);
  }
  return {};
}

Error SystemdUnit::RemoveUnitFile() const {
  const std::string path = UnitPath();
  if (unlink(path.c_str()) != 0) {
    return Error::FromErrno("unlink", path, errno);
  }
  return {};
}

bool SystemdUnit::UnitFileExists() const {
  struct stat st {};
  return stat(UnitPath().c_str(), &st) == 0;
}

std::vector<std::string> SystemdUnit::Command(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{m_systemctl};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

Error SystemdUnit::Systemctl(const std::vector<std::string>& args, std::string* output) const {
  return ChildProcess::Run(Command(args), output);
}

Error SystemdUnit::StartSystemctl(const std::vector<std::string>& args, ChildProcess& child) const {
  return child.Start(Command(args));
}

Error SystemdUnit::RunSystemctl(const std::string& systemctl,
                                const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> argv{systemctl};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child;
  if (Error error = child.Start(argv)) {
    return error;
  }
  child.Wait();
  if (output != nullptr) {
    *output = child.Output();
  }
  if (child.ExitCode() == 0) {
    return {};
  }
  const std::string& errors = child.ErrorOutput();
  std::string line = errors.substr(0, errors.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  if (line.empty()) {
    line = systemctl + " " + (args.empty() ? std::string() : args.front()) +
           " failed with exit code " + std::to_string(child.ExitCode());
  }
  return Error(child.ExitCode(), std::move(line));
}

Error SystemdUnit::ShowUnitProperties(const std::string& systemctl,
                                      const std::vector<std::string>& units,
                                      const std::vector<std::string>& names,
                                      std::vector<UnitProperties>& values) {
  std::string list;
  for (const std::string& name : names) {
    list += (list.empty() ? "" : ",") + name;
  }
  std::vector<std::string> args{"show", "--property=" + list, "--"};
  args.insert(args.end(), units.begin(), units.end());
  std::string output;
  if (Error error = RunSystemctl(systemctl, args, &output)) {
    return error;
  }
  // One block of NAME=value lines per unit, blocks parted by an empty line.
  values.clear();
  values.emplace_back();
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (!values.back().empty()) values.emplace_back();
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    values.back()[line.substr(0, equals)] = line.substr(equals + 1);
  }
  if (values.back().empty()) values.pop_back();
  if (values.size() != units.size()) {
    return Error(EPROTO, systemctl + " show gave " + std::to_string(values.size()) +
                             " blocks of properties for " + std::to_string(units.size()) +
                             " units");
  }
  return {};
}

Error SystemdUnit::GetActiveState(std::string& state) const {
  std::string output;
  if (Error error = Systemctl({"show", "--property=ActiveState", "--value", m_unitName}, &output)) {
    return error;
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' ')) {
    output.pop_back();
  }
  state = std::move(output);
  return {};
}

}  // namespace ov::platform
