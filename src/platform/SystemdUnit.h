// The systemd service unit of the server and its installation (in place of the service
// control manager's create, delete, start and stop): writes and removes the unit file and
// runs systemctl with argument vectors. Plain value plus calls; thread-compatible.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Error.h"

namespace ov::platform {

// What goes into the unit file.
struct ServiceUnitSettings {
  std::string description;
  std::string executable;  // absolute path; started without arguments
  std::string user;        // empty: the service runs as root
  std::vector<std::string> capabilities;  // ambient capabilities, e.g. "CAP_NET_RAW"
  std::chrono::seconds stopTimeout{90};   // before systemd kills; extended through notifications
};

class SystemdUnit {
 public:
  static constexpr const char* kDefaultUnitFolder = "/etc/systemd/system";

  // `name` without ".service"; the folder is where the unit file goes; `systemctl` is the
  // program run for every manager call (looked up on PATH).
  SystemdUnit(std::string name, std::string unitFolder = kDefaultUnitFolder,
              std::string systemctl = "systemctl");

  const std::string& UnitName() const { return m_unitName; }  // "<name>.service"
  std::string UnitPath() const;

  // The text of the unit file, or an error when a value cannot be written safely into a unit
  // (a user name outside [A-Za-z0-9_.-], a relative executable path, control characters).
  static Error BuildUnitText(const ServiceUnitSettings& settings, std::string& text);

  // Creates the unit file (mode 0644); EEXIST when it exists already.
  Error WriteUnitFile(const std::string& text) const;
  // Deletes the unit file; ENOENT when there is none.
  Error RemoveUnitFile() const;
  bool UnitFileExists() const;

  // systemctl <args...>: an error when it cannot be run or ends with a non-zero code.
  Error Systemctl(const std::vector<std::string>& args, std::string* output = nullptr) const;
  // Starts systemctl <args...> without waiting (for callers that show progress while it runs).
  Error StartSystemctl(const std::vector<std::string>& args, ChildProcess& child) const;

  // ---- Any unit, for controlling other services ----
  using UnitProperties = std::map<std::string, std::string>;

  // `systemctl` <args...> (looked up on PATH when it holds no '/'): an error when it cannot
  // be run or ends with a non-zero code; the error's text is then the first line systemctl
  // wrote to standard error (its exit code when it wrote none). Output goes to *output.
  static Error RunSystemctl(const std::string& systemctl, const std::vector<std::string>& args,
                            std::string* output = nullptr);
  // `systemctl show --property=<names,...> -- <units...>`: one map per unit, in the order of
  // units; a property systemctl does not print is absent from its map.
  static Error ShowUnitProperties(const std::string& systemctl,
                                  const std::vector<std::string>& units,
                                  const std::vector<std::string>& names,
                                  std::vector<UnitProperties>& values);

  // The unit's ActiveState ("active", "activating", "deactivating", "inactive", "failed",
  // "reloading"), or an error.
  Error GetActiveState(std::string& state) const;

 private:
  std::vector<std::string> Command(const std::vector<std::string>& args) const;

  std::string m_unitName;
  std::string m_unitFolder;
  std::string m_systemctl;
};

}  // namespace ov::platform
