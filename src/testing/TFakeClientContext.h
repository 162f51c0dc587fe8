// TFakeClientContext: a client context without a manager, for tests of the XML command port
// and the MIB import. It answers from a clock, a root folder, init.cfg values and setting
// values (prompts, key, hosts) the test sets; holds its own list locks and the operators
// and groups the test adds; gives the objects' XML the test sets per group; and records every
// log line. Safe to call from any thread; set it up before the code under test uses it.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/IClientContext.h"
#include "core/TInitSettings.h"
#include "core/TListLocks.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TProgramSettings.h"
#include "core/TThreadRegistry.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "platform/Clock.h"
#include "platform/Semaphore.h"

namespace ov {

class TFakeClientContext : public IClientContext {
 public:
  TFakeClientContext() = default;

  // The folder MakeRootPath answers in, with its trailing '/' (the current folder until set).
  void SetRootFolder(const std::string& folder) { m_rootFolder = folder; }
  // Not owned; the real clock until set.
  void SetClock(const platform::Clock& clock) { m_clock = &clock; }
  void SetInitSettings(const TInitSettings& settings) { m_settings = settings; }
  // What IsRunning answers (true until set), as the manager's running flag.
  void SetRunning(bool running) { m_running.store(running); }
  // The setting values the code under test reads (the manager's defaults until set).
  TProgramSettings& GetProgramSettings() { return m_programSettings; }
  // A new operator with the login and password (ids count from 1); its id.
  uint32_t AddOperator(const char* login, const char* password);
  // A new operator group of the members (ids count from 1); its id.
  uint32_t AddOperatorGroup(const char* name, std::initializer_list<uint32_t> members);
  // What GetObjectsXml appends for the group (nothing until set).
  void SetObjectsXml(uint32_t operatorGroupId, const TString& xml);
  // What GetObjectsXml answers (true until set), as when the objects lock is had or not.
  void SetObjectsLockHad(bool had) { m_objectsLockHad.store(had); }

  // Called with every log line as it is logged (before it is recorded), from the logging
  // thread, as the manager's log observer.
  void SetLogObserver(std::function<void(const TString&, uint32_t)> observer);
  // What was logged, oldest first.
  std::vector<std::string> GetLogLines() const;
  void ClearLog();
  TThreadRegistry& GetThreads() { return m_threads; }

  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  void LogCaughtException(const char* where) override;
  bool IsRunning() const override { return m_running.load(); }
  const platform::Clock& GetClock() const override { return *m_clock; }
  TString MakeRootPath(const char* name = nullptr) const override {
    return TString(m_rootFolder + (name ? name : ""));
  }
  const TInitSettings& GetInitSettings() const override { return m_settings; }
  TThreadRegistry::TTicket RegisterThread() override { return m_threads.Enter(); }
  const TProgramSettings& GetProgramSettings() const override { return m_programSettings; }
  TListLocks::TSet& GetListLocks() override { return m_listLocks; }
  const TOperator* FindOperatorByLogin(const char* login, const char* password) const override;
  int GetOperatorGroupCount() const override { return m_groups.GetCount(); }
  const TOperatorGroup* GetOperatorGroup(int index) const override {
    return m_groups[index].Get();
  }
  bool GetObjectsXml(TString& xml, uint32_t operatorGroupId) override;

 private:
  std::string m_rootFolder;
  const platform::Clock* m_clock = &platform::Clock::Real();
  TInitSettings m_settings;
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_objectsLockHad{true};
  TThreadRegistry m_threads;
  platform::Semaphore m_logSemaphore{1, 1};
  TListLocks::TSet m_listLocks{m_logSemaphore};
  TProgramSettings m_programSettings;
  // Guarded by the operators and operator-groups locks of m_listLocks, as the manager's lists.
  TPtrArray<TRefPtr<TOperator>> m_operators;
  TPtrArray<TRefPtr<TOperatorGroup>> m_groups;
  mutable std::mutex m_mutex;  // everything below
  std::map<uint32_t, TString> m_objectsXml;
  std::vector<std::string> m_log;
  std::function<void(const TString&, uint32_t)> m_logObserver;
};

}  // namespace ov
