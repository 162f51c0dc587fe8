// What the protocol clients and listeners (src/clients) use of the program around them: the
// log, the clock, the root folder, the init.cfg values, thread tickets, the setting values
// (the Telnet sessions' prompts, the XML command port's key and hosts), and for the XML
// command port the operators' log-on check under the list locks and the objects' XML. The manager hands out an adapter (TCoreClientContext);
// tests hand in a fake. The implementation outlives everything it is handed to and may be
// called from any thread.
#pragma once

#include <cstdint>

#include "core/TListLocks.h"
#include "core/TThreadRegistry.h"
#include "foundation/TString.h"

namespace ov {

class TInitSettings;
class TOperator;
class TOperatorGroup;
class TProgramSettings;

namespace platform {
class Clock;
}

class IClientContext {
 public:
  // The wait for a list lock in data operations.
  static constexpr uint32_t kLockTimeoutMs = 9000;

  virtual ~IClientContext() = default;

  // ---- Log ----
  virtual void LogSystemMessage(const TString& text, uint32_t operatorGroupId) = 0;
  // Logs the exception a catch-all handler swallows. Call only inside a catch block.
  virtual void LogCaughtException(const char* where) = 0;

  // ---- Program values, clock, threads ----
  // False once the manager stops.
  virtual bool IsRunning() const = 0;
  virtual const platform::Clock& GetClock() const = 0;
  // A path in the program's root folder (the folder itself, with its "/", for none).
  virtual TString MakeRootPath(const char* name = nullptr) const = 0;
  virtual const TInitSettings& GetInitSettings() const = 0;
  // A ticket for a thread that may outlast its owner's wait; empty once shutdown has begun.
  virtual TThreadRegistry::TTicket RegisterThread() = 0;
  // The setting values: the Telnet sessions' prompts and exit commands, the XML command port's
  // key (a secret, never logged or shown) and hosts.
  virtual const TProgramSettings& GetProgramSettings() const = 0;

  // ---- XML command port ----
  // The manager's list locks, taken through TListLocks.
  virtual TListLocks::TSet& GetListLocks() = 0;
  // The operator with that login whose password is `password`; borrowed.
  // REQUIRES: the caller holds the operators lock.
  virtual const TOperator* FindOperatorByLogin(const char* login,
                                               const char* password) const = 0;
  // REQUIRES: the caller holds the operator-groups lock; 0 <= index < GetOperatorGroupCount().
  virtual int GetOperatorGroupCount() const = 0;
  virtual const TOperatorGroup* GetOperatorGroup(int index) const = 0;
  // Appends the objects' XML for the operator group (see TTavrixCore::GetObjectsXml); false
  // when the objects lock is not had in time. REQUIRES: the caller holds no list lock.
  virtual bool GetObjectsXml(TString& xml, uint32_t operatorGroupId) = 0;
};

}  // namespace ov
