// TFakeAgentContext: an agent context without a manager, for agent and object tests. It holds
// init.cfg values the test sets, the language texts of a file the test names, an optional
// statistics database and clock, and records every log line and object-scan request. Telnet
// sessions come from a maker the test sets; the services it has no part for (chart
// renderers, networks) answer null.
// Safe to call from any thread; set it up before agents use it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/IAgentContext.h"
#include "core/IGraphRenderer.h"
#include "core/ITelnetSession.h"
#include "core/TInitSettings.h"
#include "core/TNetwork.h"
#include "core/TThreadRegistry.h"
#include "foundation/TLanguage.h"

namespace ov {

// Loads the English texts of a language file (the shipped resource.lng) into `language`;
// false when it cannot be read. For the fake contexts.
bool LoadTestLanguage(TLanguage& language, const std::string& path);

class TFakeAgentContext : public IAgentContext {
 public:
  TFakeAgentContext() = default;

  // Loads the texts of a language file (the shipped resource.lng) so that failure texts
  // are the real ones; false when it cannot be read.
  bool LoadLanguage(const std::string& path);
  void SetInitSettings(const TInitSettings& settings) { m_settings = settings; }
  // The folder MakeRootPath answers in, with its trailing '/' (the current folder until set).
  void SetRootFolder(const std::string& folder) { m_rootFolder = folder; }
  TString MakeRootPath(const char* name = nullptr) const override {
    return TString(m_rootFolder + (name ? name : ""));
  }
  TInitSettings& GetSettings() { return m_settings; }
  // Not owned; null (the start) means there is no statistics database.
  void SetStatisticsDatabase(IStatisticsDatabase* database) { m_database = database; }
  // Not owned; the real clock until set.
  void SetClock(const platform::Clock& clock) { m_clock = &clock; }

  // What was logged, oldest first ("object: text" for agent messages).
  std::vector<std::string> GetLogLines() const;
  int GetObjectScanRequests() const { return m_objectScans.load(); }
  // What StartObjectScan answers (false until set).
  void SetObjectScanResult(bool started) { m_objectScanResult.store(started); }
  // Not owned; null (the start) means there is no performance-data reader.
  void SetPerfDataReader(IPerfDataReader* reader) { m_perfDataReader = reader; }

  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  void LogAgentMessage(TTavrixObject* object, TTavrixPlugin* agent, const TString& text) override;
  void LogSystemMessageOnce(const TString& key, const TString& text) override;
  IStatisticsDatabase* GetStatisticsDatabase() const override { return m_database; }
  TString GetStatisticsFolder() const override { return TString("statistics/"); }
  const TInitSettings& GetInitSettings() const override { return m_settings; }
  const platform::Clock& GetClock() const override { return *m_clock; }
  TThreadRegistry::TTicket RegisterThread() override { return m_threads.Enter(); }
  const char* GetLanguageString(uint32_t number) const override {
    return m_language.GetString(number);
  }
  // What IsRunning answers (true until set), as the manager's running flag.
  void SetRunning(bool running) { m_running.store(running); }
  bool IsRunning() const override { return m_running.load(); }
  uint32_t GetDefaultTestInterval() const override { return 60; }
  uint32_t GetDefaultAlarmDelay() const override { return 600; }
  uint32_t GetDefaultAlarmGeneration() const override { return 5; }
  int32_t NextStartOffset() override { return 0; }
  // What CreateTelnetSession answers: the maker's session, none (as while no Telnet client is
  // built) until a maker is set.
  void SetTelnetSessionMaker(std::function<std::unique_ptr<ITelnetSession>()> maker) {
    m_telnetSessionMaker = std::move(maker);
  }
  std::unique_ptr<ITelnetSession> CreateTelnetSession() override {
    return m_telnetSessionMaker ? m_telnetSessionMaker() : nullptr;
  }
  // What CreateGraphRenderer answers: the maker's renderer, none (as while no charts are
  // built) until a maker is set.
  void SetGraphRendererMaker(std::function<std::unique_ptr<IGraphRenderer>()> maker) {
    m_graphRendererMaker = std::move(maker);
  }
  std::unique_ptr<IGraphRenderer> CreateGraphRenderer() override {
    return m_graphRendererMaker ? m_graphRendererMaker() : nullptr;
  }
  TRefPtr<TNetwork> FindNetwork(uint32_t) const override { return TRefPtr<TNetwork>(); }
  bool StartObjectScan(TTavrixObject& object) override;
  IPerfDataReader* GetPerfDataReader() const override { return m_perfDataReader; }
  // Not owned; null (the start) means no syslog server runs.
  void SetSyslogServer(ISyslogServer* server) { m_syslogServer = server; }
  // Not owned; null (the start) means there is no SNMP manager, or no MIB tree.
  void SetSnmpManager(ISnmpManager* manager) { m_snmpManager = manager; }
  void SetMibTree(IMibTree* tree) { m_mibTree = tree; }
  ISnmpManager* GetSnmpManager() const override { return m_snmpManager; }
  void SetXmlCommandPortKey(const TString& key) { m_xmlKey = key; }
  TString GetXmlCommandPortKey() const override { return m_xmlKey; }
  IMibTree* GetMibTree() const override { return m_mibTree; }
  bool TakeSyslogMessages(
      const TString& selection, const TString& sender,
      TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>& messages) override {
    return m_syslogServer != nullptr && m_syslogServer->TakeMessages(selection, sender, messages);
  }

 private:
  TInitSettings m_settings;
  TLanguage m_language;
  IStatisticsDatabase* m_database = nullptr;
  IPerfDataReader* m_perfDataReader = nullptr;
  ISyslogServer* m_syslogServer = nullptr;
  ISnmpManager* m_snmpManager = nullptr;
  IMibTree* m_mibTree = nullptr;
  TString m_xmlKey;
  const platform::Clock* m_clock = &platform::Clock::Real();
  TThreadRegistry m_threads;
  std::string m_rootFolder;
  std::function<std::unique_ptr<IGraphRenderer>()> m_graphRendererMaker;
  std::function<std::unique_ptr<ITelnetSession>()> m_telnetSessionMaker;
  mutable std::mutex m_mutex;  // m_log, m_onceKeys
  std::vector<std::string> m_log;
  std::set<std::string> m_onceKeys;
  std::atomic<int> m_objectScans{0};
  std::atomic<bool> m_objectScanResult{false};
  std::atomic<bool> m_running{true};
};

}  // namespace ov
