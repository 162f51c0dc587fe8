// TTavrixServiceCtrl: starts, stops, pauses and continues services of this host and waits for
// the outcome, queries a service's state and lists every service. Services are systemd units
// driven through `systemctl` (argument vectors, never a shell); pause and continue are freeze
// and thaw. Failures throw TException with systemctl's first error line or the text of the
// state the service ended in. One object belongs to one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "platform/Clock.h"

namespace ov {

class TTavrixServiceCtrl {
 public:
  // Service states, numbered as the pages and agents know them.
  static constexpr uint32_t kStopped = 1;
  static constexpr uint32_t kStartPending = 2;
  static constexpr uint32_t kStopPending = 3;
  static constexpr uint32_t kRunning = 4;
  static constexpr uint32_t kContinuePending = 5;
  static constexpr uint32_t kPausePending = 6;
  static constexpr uint32_t kPaused = 7;

  // systemd reports no progress figures; each poll waits this long, and a job of the unit
  // still queued or running counts as progress (the unit's own time-outs bound it).
  static constexpr std::chrono::milliseconds kWaitHint{5000};
  static constexpr const char* kRemoteRefused =
      "Service control of remote hosts is not supported on this platform";

  // host: name or address, leading backslashes ignored. The clock paces the waits; systemctl
  // is the program run (looked up on PATH).
  explicit TTavrixServiceCtrl(const TString& host,
                              const platform::Clock& clock = platform::Clock::Real(),
                              std::string systemctl = "systemctl");

  // Throws for any host but this one.
  void OpenManager();

  void StopService(const TString& name);
  void StartService(const TString& name);
  void PauseService(const TString& name);
  void ContinueService(const TString& name);
  uint32_t QueryServiceState(const TString& name);
  // Appends every service unit, loaded or installed (templates left out), with its
  // description as display name.
  void EnumerateServices(TPtrArray<TString>& names, TPtrArray<TString>& displayNames);

  [[noreturn]] static void ThrowStateError(uint32_t state);
  // The unit name of a service name (".service" added when it has no unit suffix); throws
  // "Invalid service name %s" for a name that could be taken for an option or holds
  // characters a unit name cannot.
  static std::string UnitName(const TString& name);
  // The state number of a unit's ActiveState and FreezerState (0 when unknown).
  static uint32_t StateOf(const std::string& activeState, const std::string& freezerState);

  const TString& GetHost() const { return m_host; }

 private:
  struct TUnitStatus {
    uint32_t state = 0;
    bool job = false;
  };
  // One control request sent without blocking, then polled until the state leaves the
  // pending ones or stops making progress.
  void Control(const TString& name, const char* verb, uint32_t goal,
               bool (*pending)(uint32_t state));
  bool ReadStatus(const std::string& unit, TUnitStatus& status, std::string& error) const;
  void RequireOpen() const;

  TString m_host;
  const platform::Clock& m_clock;
  std::string m_systemctl;
  bool m_open = false;
};

}  // namespace ov
