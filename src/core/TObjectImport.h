// TObjectImport: many monitored objects at once from delimited text, one per line, from an
// operator's page or from a file of the root folder (the command interface). Owned by the
// manager (TTavrixCore::GetObjectImport); an import may run on any thread. The model is
// reached through the manager: FindObjectByName, AddNewObject, the default group, action list
// and network, SaveSettings.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/TListLocks.h"
#include "foundation/TString.h"

namespace ov {

class TTavrixCore;

class TObjectImport {
 public:
  // REQUIRES: core and locks outlive this object.
  TObjectImport(TTavrixCore& core, TListLocks::TSet& locks);
  TObjectImport(const TObjectImport&) = delete;
  TObjectImport& operator=(const TObjectImport&) = delete;

  // Creates an object per line of the text (name, address, description and optionally the
  // name of an object whose agents, group, action list and network it copies; fields split at
  // any run of ";", ":", "," and tab) and adds them all at once under the objects lock. True
  // when objects were added (result: the success or partial-success sentence; the settings are
  // marked as changed); false with the failure sentence otherwise, also when the objects lock
  // is not had in time (nothing added, nothing marked). With allOrNothing no object is added
  // when a line had an error. Asks each host's MAC address on the way (a network query per
  // line). REQUIRES: the caller holds no list lock.
  bool ImportObjects(const char* text, bool allOrNothing, TString& result);
  // Imports the objects of a text file in the root folder (the name is reduced to its base
  // name); false when the file cannot be read. message: the import's own answer.
  bool ImportObjectsFromFile(const TString& fileName, TString& message);
  // Why an import added nothing although its lines were good.
  static constexpr const char* kImportLockedReason =
      "the object list is locked by another user, try again";
  // Tests: the wait for the objects lock before an import adds its objects (9000 ms), and a
  // stand-in for the MAC look-up of the hosts (false: no answer).
  void SetImportLockTimeout(uint32_t timeoutMs) { m_lockTimeoutMs.store(timeoutMs); }
  void SetHostMacLookup(std::function<bool(const TString&, TString&)> lookup) {
    m_hostMacLookup = std::move(lookup);
  }

 private:
  bool LookUpHostMac(const TString& address, TString& mac);

  TTavrixCore& m_core;
  TListLocks::TSet& m_listLocks;
  std::atomic<uint32_t> m_lockTimeoutMs;
  std::function<bool(const TString&, TString&)> m_hostMacLookup;
};

}  // namespace ov
