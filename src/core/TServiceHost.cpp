#include "core/TServiceHost.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "foundation/AsciiCase.h"
#include "platform/ChildProcess.h"
#include "platform/ControlSignals.h"
#include "platform/ExecutablePath.h"
#include "platform/ServiceNotify.h"
#include "platform/SystemdUnit.h"

namespace ov {

std::atomic<TServiceHost*> TServiceHost::s_instance{nullptr};

namespace {

bool IsStoppedState(const std::string& state) { return state == "inactive" || state == "failed"; }

// The value of -l or -p: the rest of the argument, or the next argument when that is empty.
// Moves i past a consumed next argument; *index and *offset locate the value in argv.
const char* SwitchValue(int argc, char** argv, int& i, int* index = nullptr, int* offset = nullptr) {
  int at = -1;
  int from = 0;
  if (argv[i][2] != '\0') {
    at = i;
    from = 2;
  } else if (i + 1 < argc && argv[i + 1] != nullptr) {
    at = ++i;
  }
  if (index != nullptr) *index = at;
  if (offset != nullptr) *offset = from;
  return at < 0 ? "" : argv[at] + from;
}

}  // namespace

TServiceHost::TServiceHost(const char* serviceName, const char* displayName, TOptions options)
    : m_serviceName(serviceName),
      m_displayName(displayName != nullptr && *displayName != '\0' ? displayName : serviceName),
      m_options(std::move(options)) {
  if (m_options.rootFolder.empty()) {
    if (platform::Error error = platform::GetExecutableFolder(m_options.rootFolder)) {
      std::fprintf(stderr, "%s\n", error.Text().c_str());
      m_options.rootFolder = "./";
    }
  }
  if (m_options.rootFolder.back() != '/') {
    m_options.rootFolder += '/';
  }
  s_instance.store(this);
}

TServiceHost::~TServiceHost() {
  TServiceHost* self = this;
  s_instance.compare_exchange_strong(self, nullptr);
}

void TServiceHost::ReportStopPending(std::uint32_t waitHintMs) {
  SetStatus(TState::kStopPending, waitHintMs);
}

void TServiceHost::ReportInformationEvent(const TString& text) {
  ReportEvent(text, platform::EventType::kInformation);
}

TServiceHost::TCommandLine TServiceHost::ParseCommandLine(int argc, char** argv) {
  TCommandLine line;
  // The whole line first: a request for help or a mistyped switch must start nothing, also
  // behind -d or -f, which act at once below.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr || arg[0] != '-' || arg[1] == '\0') continue;
    if (arg[1] == 'h' || std::strcmp(arg, "--help") == 0) {
      line.action = TAction::kHelp;
      return line;
    }
    if (std::strchr("iusedf", arg[1]) != nullptr) continue;
    if (arg[1] == 'l' || arg[1] == 'p') {
      // Their value is no switch of its own.
      SwitchValue(argc, argv, i);
      continue;
    }
    if (line.unknownSwitch.IsEmpty()) line.unknownSwitch = arg;
  }
  if (!line.unknownSwitch.IsEmpty()) {
    line.action = TAction::kUnknownSwitch;
    return line;
  }
  bool haveAction = false;
  TAction action = TAction::kRunService;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr || arg[0] != '-' || arg[1] == '\0') {
      continue;
    }
    switch (arg[1]) {
      case 'i': action = TAction::kInstall; haveAction = true; break;
      case 'u': action = TAction::kRemove; haveAction = true; break;
      case 's': action = TAction::kStart; haveAction = true; break;
      case 'e': action = TAction::kStop; haveAction = true; break;
      case 'd': line.action = TAction::kConsole; return line;
      case 'f': line.action = TAction::kHidden; return line;
      case 'l': line.account = SwitchValue(argc, argv, i); break;
      case 'p':
        SwitchValue(argc, argv, i, &line.passwordIndex, &line.passwordOffset);
        line.passwordGiven = true;
        break;
      default: break;
    }
  }
  line.action = haveAction ? action : TAction::kRunService;
  return line;
}

TString TServiceHost::GetUsage() const {
  const std::string name = UnitBaseName();
  return TString::Formatted(
      "Usage: %s [switch]\n"
      "  (none)          run as the systemd service\n"
      "  -d              run the server in this console; Ctrl+C stops it\n"
      "  -f              run the server in the background, printing nothing\n"
      "  -i [-l account] install the systemd service (run as the account; root without -l)\n"
      "  -u              remove the systemd service\n"
      "  -s              start the systemd service\n"
      "  -e              stop the systemd service\n"
      "  -h, --help      print this text\n",
      name.c_str());
}

std::string TServiceHost::GetLockPath() const { return m_options.rootFolder + UnitBaseName() + ".lock"; }

std::string TServiceHost::UnitBaseName() const {
  return FoldCase(m_serviceName.View());
}

void TServiceHost::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(m_options.out, format, args);
  va_end(args);
  std::fflush(m_options.out);
}

int TServiceHost::ProcessCommandLine(int argc, char** argv) {
  const TCommandLine line = ParseCommandLine(argc, argv);
  if (line.passwordGiven) {
    // A password on a command line is visible to every user (ps, /proc), and systemd needs
    // none: refuse it, and wipe it from this process's arguments at once.
    std::fprintf(stderr,
                 "Warning: -p is ignored: a password on the command line is visible to every "
                 "user, and the systemd service needs none\n");
    if (line.passwordIndex >= 0) {
      char* value = argv[line.passwordIndex] + line.passwordOffset;
      std::memset(value, 'x', std::strlen(value));
    }
  }
  m_account = line.account;

  switch (line.action) {
    case TAction::kHelp:
      Print("%s", GetUsage().CStr());
      return 0;
    case TAction::kUnknownSwitch:
      std::fprintf(stderr, "Unknown switch %s\n%s", line.unknownSwitch.CStr(), GetUsage().CStr());
      return kUsageExitCode;
    case TAction::kInstall: return Install() ? 0 : 1;
    case TAction::kRemove: return Remove() ? 0 : 1;
    case TAction::kStart: return StartService() ? 0 : 1;
    case TAction::kStop: return StopService() ? 0 : 1;
    case TAction::kConsole:
    case TAction::kHidden:
    case TAction::kRunService: break;
  }

  // Only the runs of the server take the lock: installing, removing, starting and stopping
  // must work while the service runs.
  if (platform::Error error = m_instanceLock.Acquire(GetLockPath())) {
    if (error.Code() != EWOULDBLOCK) {
      std::fprintf(stderr, "%s\n", error.Text().c_str());
    }
    Print("%s already running\n", m_displayName.CStr());
    return -1;
  }
  if (line.action == TAction::kRunService) {
    StartDispatcher(argc, argv);
  } else {
    m_consoleMode.store(true);
    RunInProcess(argc, argv, line.action == TAction::kHidden);
  }
  m_instanceLock.Release();
  return 0;
}

bool TServiceHost::StartDispatcher(int argc, char** argv) {
  platform::ControlSignals signals({SIGTERM, SIGINT}, [this](int) { ControlHandler(kControlStop); });
  if (platform::Error error = signals.Start()) {
    ReportEvent(error.Text().c_str(), platform::EventType::kError);
    return false;
  }
  SetStatus(TState::kStartPending, 3000);
  Run(argc, argv);
  SetStatus(TState::kStopped, 3000);
  return true;
}

void TServiceHost::ControlHandler(int control) {
  switch (control) {
    case kControlStop:
      {
        std::lock_guard lock(m_statusMutex);
        m_state = TState::kStopPending;
      }
      Stop();
      break;
    case kControlShutdown: Shutdown(); break;
    default: break;
  }
}

void TServiceHost::RunInProcess(int argc, char** argv, bool hidden) {
  if (hidden) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      std::fflush(m_options.out);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  platform::ControlSignals signals({SIGINT, SIGTERM}, [this, hidden](int) {
    if (!hidden) {
      Print("Stopping %s.\n", m_displayName.CStr());
    }
    Stop();
  });
  if (platform::Error error = signals.Start()) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
  }
  // After the handlers: whoever waits for this line may stop the server at once, and a Ctrl+C
  // before them would end the process without its stop.
  if (!hidden) Print("Debugging %s.\n", m_displayName.CStr());
  Run(argc, argv);
}

void TServiceHost::SetStatus(TState state, std::uint32_t waitHintMs, std::uint32_t specificExitCode) {
  std::lock_guard lock(m_statusMutex);
  m_state = state;
  if (m_consoleMode.load()) {
    return;
  }
  // systemd's counterparts of the Windows states: READY=1 for running, STOPPING=1 for
  // stop-pending, and the wait hint becomes a time-out extension so that a long shutdown that
  // keeps reporting is not killed.
  std::string message;
  const std::string extend = "EXTEND_TIMEOUT_USEC=" + std::to_string(std::uint64_t{waitHintMs} * 1000);
  switch (state) {
    case TState::kStartPending: message = "STATUS=Starting\n" + extend; break;
    case TState::kRunning: message = "READY=1\nSTATUS=Running"; break;
    case TState::kStopPending: message = "STOPPING=1\nSTATUS=Stopping\n" + extend; break;
    case TState::kStopped:
      message = "STATUS=Stopped";
      if (specificExitCode != 0) {
        message += "\nERRNO=" + std::to_string(specificExitCode);
      }
      break;
  }
  if (platform::Error error = platform::NotifyServiceManager(message)) {
    platform::WriteEventLog(m_serviceName.View(), platform::EventType::kError,
                            "SetServiceStatus() failed: " + error.Text());
  }
}

TServiceHost::TState TServiceHost::GetState() const {
  std::lock_guard lock(m_statusMutex);
  return m_state;
}

bool TServiceHost::AddEventSource(const char*, std::uint32_t) { return true; }

bool TServiceHost::RemoveEventSource() { return true; }

void TServiceHost::ReportEvent(const char* text, platform::EventType type, int) {
  platform::WriteEventLog(m_serviceName.View(), type, text);
  // A console run shows it too; under systemd the journal already has the syslog record.
  if (m_consoleMode.load() && type != platform::EventType::kInformation) {
    std::fprintf(stderr, "%s\n", text);
  }
}

bool TServiceHost::Install() {
  const char* name = m_displayName.CStr();
  platform::ServiceUnitSettings settings;
  settings.description = name;
  settings.user = m_account.Str();
  settings.capabilities = m_capabilities;
  settings.stopTimeout = std::chrono::seconds(65);  // the stop wait hint; extended while stopping
  settings.executable = m_options.executable;
  if (settings.executable.empty()) {
    if (platform::Error error = platform::GetExecutablePath(settings.executable)) {
      Print("Unable to install %s - %s\n", name, error.Text().c_str());
      return false;
    }
  }
  std::string text;
  if (platform::Error error = platform::SystemdUnit::BuildUnitText(settings, text)) {
    Print("Unable to install %s - %s\n", name, error.Text().c_str());
    return false;
  }
  const platform::SystemdUnit unit(UnitBaseName(), m_options.unitFolder, m_options.systemctl);
  if (platform::Error error = unit.WriteUnitFile(text)) {
    Print("Unable to install %s - %s\n", name, error.Text().c_str());
    return false;
  }
  platform::Error error = unit.Systemctl({"daemon-reload"});
  if (!error) {
    error = unit.Systemctl({"enable", unit.UnitName()});  // started automatically at boot
  }
  if (error) {
    // Leave nothing half-installed, so that the next -i starts afresh.
    unit.RemoveUnitFile();
    unit.Systemctl({"daemon-reload"});
    Print("Unable to install %s - %s\n", name, error.Text().c_str());
    return false;
  }
  Print("%s installed.\n", name);
  AddEventSource(settings.executable.c_str(), 7);
  ReportEvent("Service installed", platform::EventType::kInformation);
  return true;
}

platform::Error TServiceHost::RunWithProgress(const platform::SystemdUnit& unit, const char* verb,
                                              platform::ChildProcess& child) {
  if (platform::Error error = unit.StartSystemctl({verb, unit.UnitName()}, child)) {
    return error;
  }
  while (!child.Wait(m_options.progressInterval)) {
    Print(".");
  }
  return {};
}

bool TServiceHost::StopRunningUnit(const char* failedText) {
  const char* name = m_displayName.CStr();
  const platform::SystemdUnit unit(UnitBaseName(), m_options.unitFolder, m_options.systemctl);
  std::string state;
  if (platform::Error error = unit.GetActiveState(state)) {
    Print("%s - %s\n", failedText, error.Text().c_str());
    return false;
  }
  if (IsStoppedState(state)) {
    Print("%s is not running.\n", name);
    return true;
  }
  Print("Stopping %s.", name);
  platform::ChildProcess child;
  if (platform::Error error = RunWithProgress(unit, "stop", child)) {
    Print("\n%s failed to stop: %s\n", name, error.Text().c_str());
    return false;
  }
  if (!unit.GetActiveState(state) && IsStoppedState(state)) {
    Print("\n%s stopped.\n", name);
    return true;
  }
  Print("\n%s failed to stop.\n", name);
  return false;
}

bool TServiceHost::StopService() {
  const TString failed = TString::Formatted("Unable to stop %s", m_displayName.CStr());
  return StopRunningUnit(failed);
}

bool TServiceHost::Remove() {
  const char* name = m_displayName.CStr();
  const platform::SystemdUnit unit(UnitBaseName(), m_options.unitFolder, m_options.systemctl);
  if (!unit.UnitFileExists()) {
    Print("Unable to remove %s - %s does not exist\n", name, unit.UnitPath().c_str());
    return false;
  }
  const TString failed = TString::Formatted("Unable to remove %s", name);
  StopRunningUnit(failed);
  // Disabling first removes the boot-time link while systemd still knows the unit.
  platform::Error error = unit.Systemctl({"disable", unit.UnitName()});
  if (platform::Error removed = unit.RemoveUnitFile(); removed && !error) {
    error = removed;
  }
  if (platform::Error reloaded = unit.Systemctl({"daemon-reload"}); reloaded && !error) {
    error = reloaded;
  }
  if (error) {
    Print("Unable to remove %s - %s\n", name, error.Text().c_str());
    return false;
  }
  Print("%s removed.\n", name);
  RemoveEventSource();
  return true;
}

bool TServiceHost::StartService() {
  const char* name = m_displayName.CStr();
  const platform::SystemdUnit unit(UnitBaseName(), m_options.unitFolder, m_options.systemctl);
  Print("Starting up %s.", name);
  // systemctl start returns once the service reported READY=1 (or failed).
  platform::ChildProcess child;
  if (platform::Error error = RunWithProgress(unit, "start", child)) {
    Print("\n%s failed to start: %s\n", name, error.Text().c_str());
    return false;
  }
  if (child.ExitCode() != 0) {
    std::string reason = child.ErrorOutput();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
      reason.pop_back();
    }
    if (reason.empty()) {
      reason = "systemctl exit code " + std::to_string(child.ExitCode());
    }
    Print("\n%s failed to start: %s\n", name, reason.c_str());
    return false;
  }
  std::string state;
  if (!unit.GetActiveState(state) && state == "active") {
    Print("\n%s started.\n", name);
    return true;
  }
  Print("\n%s failed to start.\n", name);
  return false;
}

}  // namespace ov
