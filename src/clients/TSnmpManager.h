// TSnmpManager: the server's SNMP version-1 manager. A short-lived one belongs to one thread
// (open a session to an agent, read, write, list interfaces, close); the manager's long-lived
// one also runs the trap collector, whose store of received traps is shared between the
// collector thread and the trap agents' test threads under its own lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ISnmpManager.h"
#include "core/TInitSettings.h"
#include "core/TSnmpTrap.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"
#include "platform/UdpEndpoint.h"
#include "platform/WakeEvent.h"

// net-snmp's, for the answer callback of a get in steps.
struct snmp_session;
struct snmp_pdu;

namespace ov {

class TSnmpManager final : public ISnmpManager {
 public:
  // ASN type codes of the values a get returns or a set sends.
  static constexpr uint8_t kInteger = 0x02;
  static constexpr uint8_t kOctetString = 0x04;
  static constexpr uint8_t kIpAddress = 0x40;
  static constexpr uint8_t kCounter32 = 0x41;
  static constexpr uint8_t kGauge32 = 0x42;
  static constexpr uint8_t kTimeTicks = 0x43;
  static constexpr uint8_t kCounter64 = 0x46;
  static constexpr uint8_t kUnsigned32 = 0x47;

  static constexpr uint32_t kTrapLifetimeSeconds = 600;
  static constexpr uint32_t kDefaultMaxTraps = 10000;

  // What the trap collector needs of its owner.
  struct TCollectorSettings {
    uint16_t port = 162;          // 0: a free one (GetTrapPort tells which)
    uint32_t maxTraps = kDefaultMaxTraps;
    const platform::Clock* clock = nullptr;   // null: the real clock
    std::function<void(const TString&)> log;  // the store's drops; may be empty
    // When set, port and maxTraps are read from it (snmptrap_port, snmptrap_max) at each
    // start: the manager's record is filled after its parts are made. Must outlive this.
    const TInitSettings* initSettings = nullptr;
  };

  // A session-only manager.
  TSnmpManager();
  explicit TSnmpManager(TCollectorSettings settings);
  ~TSnmpManager() override;
  TSnmpManager(const TSnmpManager&) = delete;
  TSnmpManager& operator=(const TSnmpManager&) = delete;

  // A version-1 session to the agent (a name or numeric address, optionally ":port") with
  // the community: 100 ms per try, 5 retries. False when no session could be made.
  bool Open(const TString& address, const TString& community);
  // Stops the trap collector when it runs, then closes the session. Repeatable.
  void Close() override;

  // REQUIRES for the rest of the session calls: an open session (else false with a text).
  // One value; type is its ASN type code (0 when the request failed).
  bool GetValue(const TString& oid, TString& value, uint8_t& type);
  // Writes one value. For kOctetString, value is a zero-terminated text whose characters
  // are sent; for any other type it points to a 32-bit number sent with that type.
  bool SetValue(const TString& oid, const void* value, uint8_t type);
  // The descriptions of the device's interfaces.
  bool ListInterfaces(std::vector<TString>& descriptions);
  // "OID@Interface": the value of OID.n, n the ifIndex of the interface whose description
  // equals Interface (case-sensitive).
  bool ResolveInterfaceOid(const TString& text, TString& value, uint8_t& type);
  // The text of the last failure.
  const TString& GetErrorText() const { return m_errorText; }

  // A get with no thread waiting for its answer, the same request as GetValue's: StartGet
  // sends it (false, with the text, when it cannot be); GetWait tells the socket to wait on
  // for reading and how long until the next try (false: the session has no socket);
  // ContinueGet reads the answer (readable) or sends the next try once its time has come,
  // and returns true once the request has ended; EndGet then gives GetValue's outcome. All
  // on one thread at a time, as every call of a session.
  bool StartGet(const TString& oid);
  bool GetWait(int& descriptor, std::chrono::milliseconds& timeout) const;
  bool ContinueGet(bool readable);
  bool EndGet(TString& value, uint8_t& type);

  // Binds the trap port and starts the collector thread; false when the port cannot be had.
  bool StartTrapCollector() override;
  // The port the collector listens on; 0 when it does not run.
  uint16_t GetTrapPort() const { return m_trapPort.load(); }
  // Moves the stored traps whose agent address equals address1 or address2 (and whose
  // community equals `community`, when that is not empty) into `traps`; true when at least
  // one was moved. False, moving nothing, when the store's lock is not had within 9 s.
  bool GetTraps(const TString& address1, const TString& address2, const TString& community,
                TSnmpTrapArray& traps) override;
  // Removes traps older than the lifetime (600 s).
  void PurgeTraps();
  // How many traps the store holds (false when its lock is not had).
  bool GetTrapCount(std::size_t& count);
  // How many SNMP v2c notifications the collector received and dropped since its start.
  uint64_t GetV2cTrapCount() const { return m_v2cTraps.load(); }

  // The text of an SNMP error status.
  static TString ErrorStatusText(long status);

 private:
  bool Request(int command, const TString& oid, const void* value, uint8_t type,
               TString* valueText, uint8_t* valueType);
  bool ReadInterfaces(std::vector<std::pair<TString, uint32_t>>& interfaces);
  void TrapCollectorThread();
  void StoreTraps(TSnmpTrapArray& batch);
  void StopTrapCollector();
  // Counts a dropped v2c notification; its sender is named in the log once an hour.
  void NoteV2cTrap(const std::string& sender);

  static int OnAnswer(int operation, ::snmp_session* session, int reqid, ::snmp_pdu* pdu,
                      void* self);

  void* m_session = nullptr;
  TString m_errorText;
  // The get under way (StartGet): whether it has ended, and its outcome.
  bool m_answered = false;
  bool m_answerOk = false;
  TString m_answerText;
  uint8_t m_answerType = 0;

  TCollectorSettings m_collector;
  const platform::Clock& m_clock;
  platform::Semaphore m_trapLock{1, 1};
  TSnmpTrapArray m_traps;  // guarded by m_trapLock
  platform::UdpEndpoint m_trapSocket;
  platform::WakeEvent m_stopEvent;
  std::unique_ptr<platform::Thread> m_trapThread;
  std::atomic<uint16_t> m_trapPort{0};
  platform::Clock::SteadyTime m_lastPurge{};
  std::atomic<uint64_t> m_v2cTraps{0};
  // When each v2c sender was last named in the log; the collector thread's own.
  std::map<std::string, platform::Clock::SteadyTime> m_v2cLogged;
};

}  // namespace ov
