// What agents and the object records use of the program around them: the log, the statistics
// database, the init.cfg values, the clock, thread tickets, the texts, the defaults of a new
// agent and the services agent kinds call. Handed to an agent when it is made (see
// TAgentRegistry::CreateAgent) and to an object when it is made; the manager implements it,
// and tests hand in a small fake. The implementation outlives every agent and object it is
// handed to and may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ISyslogServer.h"
#include "core/TThreadRegistry.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Clock.h"

namespace ov {

class IGraphRenderer;
class IMibTree;
class IPerfDataReader;
class ISnmpManager;
class IStatisticsDatabase;
class ITelnetSession;
class TAgentDueTimes;
class TInitSettings;
class TNetwork;
class TTavrixObject;
class TTavrixPlugin;

class IAgentContext {
 public:
  virtual ~IAgentContext() = default;

  // ---- Log ----
  // A system message for every switched-on log destination.
  virtual void LogSystemMessage(const TString& text, uint32_t operatorGroupId) = 0;
  // An agent message about the object (agent null: about the object itself).
  // REQUIRES: the caller does not hold the objects lock as a writer.
  virtual void LogAgentMessage(TTavrixObject* object, TTavrixPlugin* agent,
                               const TString& text) = 0;
  // A system message the first time `key` is reported to this context, nothing later: for
  // a fault that every agent of a kind would repeat.
  virtual void LogSystemMessageOnce(const TString& key, const TString& text) = 0;

  // ---- Statistics, program values, clock, threads, texts ----
  // Null while there is no statistics database.
  virtual IStatisticsDatabase* GetStatisticsDatabase() const = 0;
  // The folder the statistics database writes to.
  virtual TString GetStatisticsFolder() const = 0;
  // A path in the program's root folder (the folder itself for none).
  virtual TString MakeRootPath(const char* name = nullptr) const = 0;
  virtual const TInitSettings& GetInitSettings() const = 0;
  virtual const platform::Clock& GetClock() const = 0;
  // A ticket for a thread that ends on its own; empty once shutdown has begun.
  virtual TThreadRegistry::TTicket RegisterThread() = 0;
  // Language text `number` ("Resource string not found" when there is none).
  virtual const char* GetLanguageString(uint32_t number) const = 0;
  // False once the manager stops: long waits inside a test end early.
  virtual bool IsRunning() const { return true; }
  // Where the agents of this context's objects keep their due times for the test pass; null
  // for a context without one.
  virtual TAgentDueTimes* GetAgentDueTimes() { return nullptr; }

  // ---- Defaults of a new agent ----
  virtual uint32_t GetDefaultTestInterval() const = 0;
  virtual uint32_t GetDefaultAlarmDelay() const = 0;
  virtual uint32_t GetDefaultAlarmGeneration() const = 0;
  // Seconds by which an added agent's first test is put off, so that agents added together
  // are not all tested in the same tick.
  virtual int32_t NextStartOffset() = 0;

  // ---- Services ----
  // A Telnet session with the configured prompts; null without a Telnet client.
  virtual std::unique_ptr<ITelnetSession> CreateTelnetSession() = 0;
  // A chart renderer; null without one.
  virtual std::unique_ptr<IGraphRenderer> CreateGraphRenderer() = 0;
  // The network of that id, or null. REQUIRES: the caller holds the objects lock or the
  // object's own.
  virtual TRefPtr<TNetwork> FindNetwork(uint32_t id) const = 0;
  // Starts the auto-scan of one object on a thread of its own; false when it cannot start.
  virtual bool StartObjectScan(TTavrixObject& object) = 0;
  // The performance-data reader (hosts' counter indexes and data); null without one.
  virtual IPerfDataReader* GetPerfDataReader() const = 0;
  // Moves the received syslog messages of the sender that the selection names out of the
  // syslog server's list (ISyslogServer::TakeMessages). False when none were moved, no
  // syslog server runs or its lock is not had within 9000 ms.
  virtual bool TakeSyslogMessages(
      const TString& selection, const TString& sender,
      TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages) = 0;
  // The XML command port's message key (SRVXML_KEY), which the peer-server agents encipher
  // with: a secret, never logged or shown.
  virtual TString GetXmlCommandPortKey() const = 0;
  // The long-lived SNMP manager whose trap collector the trap agents take traps from; null
  // without one.
  virtual ISnmpManager* GetSnmpManager() const = 0;
  // The MIB tree that names the OIDs of traps; null without one.
  virtual IMibTree* GetMibTree() const = 0;
};

}  // namespace ov
