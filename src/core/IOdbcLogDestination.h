// The log fan-out's view of the ODBC log table: prepares the database and the table `log`,
// then inserts one row per log line through its open connection. Every operation throws
// (TException with the reason) on failure; the fan-out swallows insert failures. Called only
// inside the manager's log semaphore or during start-up.
#pragma once

namespace ov {

class TDataFile;

class IOdbcLogDestination {
 public:
  virtual ~IOdbcLogDestination() = default;

  virtual void CreateLogDatabase() = 0;
  // time: "%Y/%m/%d %H:%M:%S" local; object: "SYSTEM" or "name (address)"; agent: the agent's
  // name or empty. Does nothing while not connected.
  virtual void InsertLogLine(const char* time, const char* object, const char* agent,
                             const char* message) = 0;

  // The destination's block of the settings file (entry TAVRIX_LOGODBC); LoadSettings is
  // positioned at the block's entry. A destination without settings reads and writes nothing.
  virtual void LoadSettings(TDataFile& /*file*/) {}
  virtual void SaveSettings(TDataFile& /*file*/) const {}
};

}  // namespace ov
