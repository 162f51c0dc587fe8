// TServiceHost: what is generic about running as a service: the command line, installing,
// removing, starting and stopping through systemd, the stop control (SIGTERM), status
// reports through sd_notify, the console and background runs and the single-instance lock.
// One instance per process, reachable through GetInstance; SetStatus and the control calls
// are thread-safe, the rest runs on the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/IServiceStatus.h"
#include "foundation/TString.h"
#include "platform/EventLog.h"
#include "platform/ChildProcess.h"
#include "platform/InstanceLock.h"
#include "platform/SystemdUnit.h"

namespace ov {

class TServiceHost : public IServiceStatus {
 public:
  // The states a service reports (the values of the Windows service states).
  enum class TState : std::uint32_t {
    kStopped = 1,
    kStartPending = 2,
    kStopPending = 3,
    kRunning = 4,
  };

  // kHelp: -h or --help anywhere; kUnknownSwitch: a switch the program does not know. Both
  // print the usage and start nothing.
  enum class TAction {
    kRunService,
    kInstall,
    kRemove,
    kStart,
    kStop,
    kConsole,
    kHidden,
    kHelp,
    kUnknownSwitch
  };

  // The command line as read by ParseCommandLine.
  struct TCommandLine {
    TAction action = TAction::kRunService;
    TString account;            // -l
    int passwordIndex = -1;     // argv index of the -p value, or -1 without one
    int passwordOffset = 0;     // where the value starts in that argument (2 when joined)
    bool passwordGiven = false;
    TString unknownSwitch;      // the first switch not known, for kUnknownSwitch
  };

  // The exit code of a command line with a switch the program does not know.
  static constexpr int kUsageExitCode = 2;

  // Where the host works; tests point these at temporary folders and a stub systemctl.
  struct TOptions {
    std::string rootFolder;  // empty: the folder of the executable
    std::string unitFolder = "/etc/systemd/system";
    std::string systemctl = "systemctl";
    std::string executable;  // for the unit's ExecStart; empty: this executable
    std::chrono::milliseconds progressInterval{1000};
    std::FILE* out = stdout;
  };

  TServiceHost(const char* serviceName, const char* displayName, TOptions options);
  ~TServiceHost() override;
  TServiceHost(const TServiceHost&) = delete;
  TServiceHost& operator=(const TServiceHost&) = delete;

  // The one service host of the process. A process-wide entry point (a signal or service
  // control that arrives outside any object) has no other way to find it.
  static TServiceHost* GetInstance() { return s_instance.load(); }

  // What the central manager reports while it shuts down (nothing in a console run).
  void ReportStopPending(std::uint32_t waitHintMs) override;
  void ReportInformationEvent(const TString& text) override;
  void RequestStop() override { Stop(); }

  // Switches start with '-'; the lower-case letter after it decides; other arguments are
  // ignored. -h and --help anywhere ask for the usage; otherwise a switch whose letter is not
  // one of i, u, s, e, d, f, l, p (or "--") makes the line a usage error. Then -d and -f act
  // at once; the last of -i, -u, -s, -e wins; -l and -p take the rest of their argument or,
  // when that is empty, the next argument.
  static TCommandLine ParseCommandLine(int argc, char** argv);
  // What -h prints: one line per switch.
  TString GetUsage() const;

  // Reads the command line and does what it says. Returns the process exit code: 0 (the
  // usage printed for -h included), 1 when an install/remove/start/stop action failed, 2
  // (the usage on standard error) for an unknown switch, -1 when another server already runs.
  virtual int ProcessCommandLine(int argc, char** argv);

  // The service body and its stop control, supplied by the program's own service class.
  virtual void Run(int argc, char** argv) = 0;
  virtual void Stop() = 0;
  virtual void Pause() {}
  virtual void Continue() {}
  virtual void Shutdown() {}

  // Runs as the service itself (started by systemd): reports through sd_notify, SIGTERM is
  // the stop control. Returns false when the stop control could not be set up.
  virtual bool StartDispatcher(int argc, char** argv);
  virtual bool Install();
  virtual bool Remove();
  virtual bool StopService();
  virtual bool StartService();
  // Runs Run on the calling thread; SIGINT (and SIGTERM) stop it. Hidden: standard input and
  // output go to /dev/null and nothing is printed.
  virtual void RunInProcess(int argc, char** argv, bool hidden);
  // Event sources need no registration with syslog; kept for the callers.
  virtual bool AddEventSource(const char* path, std::uint32_t types);
  virtual bool RemoveEventSource();
  virtual void ReportEvent(const char* text, platform::EventType type, int eventId = -1);

  // Reports the state to systemd; does nothing in console mode or outside systemd.
  void SetStatus(TState state, std::uint32_t waitHintMs, std::uint32_t specificExitCode = 0);
  TState GetState() const;
  bool IsConsoleMode() const { return m_consoleMode.load(); }
  const TString& GetServiceName() const { return m_serviceName; }
  const TString& GetDisplayName() const { return m_displayName; }
  const TString& GetAccount() const { return m_account; }
  const TOptions& GetOptions() const { return m_options; }
  // The path of the lock file that keeps a second server from starting.
  std::string GetLockPath() const;

 protected:
  // The service control: stop sets stop-pending and calls Stop.
  void ControlHandler(int control);
  void SetCapabilities(std::vector<std::string> capabilities) { m_capabilities = std::move(capabilities); }
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

  static constexpr int kControlStop = 1;
  static constexpr int kControlShutdown = 5;

 private:
  std::string UnitBaseName() const;
  bool StopRunningUnit(const char* failedText);
  // Runs systemctl <verb> <unit>, printing a dot for every progress interval it takes.
  platform::Error RunWithProgress(const platform::SystemdUnit& unit, const char* verb,
                                  platform::ChildProcess& child);

  static std::atomic<TServiceHost*> s_instance;

  TString m_serviceName;
  TString m_displayName;
  TString m_account;
  TOptions m_options;
  std::vector<std::string> m_capabilities;
  std::atomic<bool> m_consoleMode{false};
  mutable std::mutex m_statusMutex;  // guards m_state
  TState m_state = TState::kStopped;
  platform::InstanceLock m_instanceLock;
};

}  // namespace ov
