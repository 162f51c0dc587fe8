// TTavrixPlugin: the base of every agent (one test of one kind against one monitored object).
// It holds what all agent kinds share: name, interval, status, alarm settings and state,
// logon data, action-list ids, notification texts, flags, statistics parameters, error log
// and status history; its virtual operations let the rest of the system test, store, copy,
// compare and show any agent without knowing its kind. Made by class name through the class
// registry and shared by reference. Not thread-safe: callers hold the agent's lock (GetLock);
// the base operations take no lock themselves.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/IAgentContext.h"
#include "core/IAgentOwner.h"
#include "core/IStatisticsCollection.h"
#include "core/TAgentDueTimes.h"
#include "core/TAgentLogEntry.h"
#include "core/TAlarmState.h"
#include "core/TStatisticsParameter.h"
#include "foundation/TObject.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TSparseTexts.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "platform/SocketAddress.h"

namespace ov {

class CTestThread;
class IGraphRenderer;
class TAgentValueSet;
class TDataFile;
struct TFirstConnect;
class TPropertyGroup;
class TPropertyRecord;
class TPropertyPageList;

class TTavrixPlugin : public TObject, public TRefCounted {
  // The base record is named "TObject" with the base name "TTavrixPlugin": it comes before
  // TObject's own record, so creating "TObject" by name makes a plain base agent, and the kind
  // list (class names with "Plugin") never takes it for an agent kind.
  OV_DECLARE_CLASS_AS(TTavrixPlugin, "TObject", "TTavrixPlugin")

 public:
  // Flag word bits.
  static constexpr uint32_t kActive = 0x01;
  static constexpr uint32_t kAutoScan = 0x02;
  static constexpr uint32_t kDirectAlarm = 0x04;
  static constexpr uint32_t kNoLogonFields = 0x08;
  static constexpr uint32_t kInDependencyTree = 0x10;
  static constexpr uint32_t kLogDowntime = 0x20;
  static constexpr uint32_t kLogonRequired = 0x40;

  // Status values.
  static constexpr uint32_t kStatusOk = 1;
  static constexpr uint32_t kStatusFailed = 2;
  static constexpr uint32_t kStatusAlarm = 3;

  // The error log and the status history keep this many entries, the newest.
  static constexpr int kMaxLogEntries = 6;
  // ConnectAndReadLine: how long it waits for the peer's first bytes, and how many it takes.
  static constexpr std::chrono::seconds kGreetingWait{2};
  static constexpr uint32_t kGreetingReadBytes = 4096;

  // The uptime statistics of the last refresh: six shares (uptime, downtime and unknown, each
  // as a percent of the measured time followed by the percent of the period), then the period
  // it covers. Stored as one 32-byte value.
  struct TUptimeStatistics {
    float values[6] = {0, 0, 0, 0, 0, 0};
    uint32_t periodStart = 0;
    uint32_t periodEnd = 0;
    bool operator==(const TUptimeStatistics&) const = default;
  };
  static constexpr uint32_t kUptimeBytes = 32;

  // Builds every member with the fixed defaults and declares the statistics parameters 3
  // (test time) and 2 (status); SetContext then brings the program's defaults and the
  // parameter catalogue. Agent classes pass their flag word.
  explicit TTavrixPlugin(uint32_t flags = kActive);
  ~TTavrixPlugin() override;
  TTavrixPlugin(const TTavrixPlugin&) = delete;
  TTavrixPlugin& operator=(const TTavrixPlugin&) = delete;

  // All of BeginTest's steps on this thread, each wait waited for here: Test of a kind with
  // steps.
  bool TestInSteps(bool regular);

  // ---- The operations the agent classes fill in ----
  // Runs the check; the base only counts a regular test and passes. Classes set the result
  // text, and on failure return false and, when regular is set, AddError the failure text.
  virtual bool Test(bool regular);
  // A kind whose test begins by a TCP connect to one host gives it here (a numeric address
  // as the peer, or a host name with the port, the connect time-out, and whether keep-alive
  // is set first), so that the test road can resolve and connect on its readiness loop
  // before the test takes a thread; the kind's connect then takes the result
  // (TFirstConnect::Take, TakeNamed). False (the base): the kind connects itself.
  // REQUIRES: the agent's write lock is held.
  virtual bool GetFirstConnect(TFirstConnect& /*connect*/) const { return false; }
  // The test threads a kind's test runs on: the common ones, or for a kind whose test blocks
  // inside a library (curl, libldap, ODBC, net-snmp) a small bounded pool of its own, so
  // that silent hosts of that kind hold those threads only, never the common ones.
  enum class TTestPool : uint8_t { kCommon, kWeb, kDirectory, kDatabase, kSnmp };
  virtual TTestPool GetTestPool() const { return TTestPool::kCommon; }
  // For a kind with GetFirstConnect whose server speaks first (a greeting): how long its test
  // waits for that first answer after the connect, so that the wait is made on the loop too;
  // 0 (the base): the test does not begin by reading.
  virtual std::chrono::milliseconds GetFirstAnswerWait() const { return {}; }
  // A kind whose test waits inside a library's own asynchronous interface (curl's multi)
  // runs it in steps, so that no thread waits meanwhile. BeginTest starts the test; a step
  // that has begun such a wait returns kWaiting, having handed `resume` to the wait, which
  // calls it once (on any thread) when the wait has ended; ContinueTest then takes the test
  // on, on whichever thread the caller gives it, until a step returns the outcome. The test
  // threads run them so (CTestThread); TestInSteps runs them on one thread. The base runs
  // Test as one step.
  enum class TTestStep : uint8_t { kFailed, kPassed, kWaiting };
  using TResume = std::function<void()>;
  virtual TTestStep BeginTest(bool regular, const TResume& resume);
  virtual TTestStep ContinueTest(bool regular, const TResume& resume);
  // Reads an entry of the class's own keys; any other name is ignored.
  virtual void LoadSettings(TDataFile* file, const TString& key);
  // Writes the class's own keys as further entries of the agent's block.
  virtual void SaveSettings(TDataFile* file);
  virtual bool IsSameAgent(const TTavrixPlugin& other) const;
  // Converts stored values of a parameter for display, in place.
  virtual void ConvertStatisticsValues(uint16_t parameterId, TPtrArray<TStatSample>& samples);
  // Every page value of the agent (FillSelectedValues with all of them).
  virtual void FillTemplateValues(TPropertyRecord& values);
  // Only the wanted values, each in its place of the full order: a list row reads a dozen of
  // some sixty, and the others are not built.
  void FillSelectedValues(TPropertyRecord& values, const TAgentValueSet& wanted);
  // The agent's schedule and state as its page values give them: "nextupdate" and "uptime"
  // (texts), "nextupdate_s", "uptime_s", "parentid", "parentactive", "networkactive",
  // "networkid".
  struct TStateValues {
    TString nextUpdate;
    TString uptime;
    int64_t remaining = 0;
    int64_t upSeconds = 0;
    uint32_t ownerId = 0;
    int parentActive = 1;
    int networkActive = 1;
    uint32_t inactiveNetworkId = 0;
  };
  // What the agent list shows of an agent, the same values FillSelectedValues gives ("id",
  // "status", "active", "alarmcount", "name", "type", "icon" and the state) without a record
  // of named pairs: the list writes them straight into its rows. The caller keeps one for
  // all rows, so the texts are written into the room they already have.
  // REQUIRES: the agent's lock is held.
  struct TListValues {
    uint32_t id = 0;
    uint32_t status = 0;
    bool active = false;
    uint32_t alarmCount = 0;
    TString name;
    TString type;
    TString icon;
    TStateValues state;
  };
  // A network as a caller that lists many agents read it once for all its agents: whether
  // the network of `id` exists, and then whether it is active.
  struct TNetworkState {
    uint32_t id = 0;
    bool found = false;
    bool active = true;
  };
  // `now` (seconds) is the list's one instant: read from the clock when negative and kept
  // there, so that all rows of a page show one moment and the clock is read once. `network`
  // (may be null) stands for looking the owner's network up when it is the owner's.
  void FillListValues(TListValues& values, int64_t& now,
                      const TNetworkState* network = nullptr) const;
  virtual void BuildPropertiesPage(TPropertyPageList* pages);
  // Checks (store false) or stores (store true) the class's own form fields; false with a
  // message in error.
  virtual bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store);
  virtual void CopyFrom(const TTavrixPlugin& other);
  virtual void CopyStatisticsFrom(const TTavrixPlugin& other);
  // Memory held by the agent, in bytes.
  virtual uint32_t GetSize() const;
  // Binds the parameters to their collections in the statistics database.
  virtual void AttachStatistics(bool spreadFirstTest);

  // ---- Context ----
  // What the agent uses of the program around it: handed in when the agent is made by name
  // (TAgentRegistry::CreateAgent) or, for an agent made without one, when it is added to an
  // object that has one. Takes the declared statistics parameters from the context's
  // catalogue. Copies share their original's.
  virtual void SetContext(IAgentContext* context);
  // A new agent's settings from the context: its clock, and unless the agent alarms directly
  // its default interval, alarm delay and alarm generation. Nothing without a context.
  virtual void ApplyContextDefaults();
  IAgentContext* GetContext() const { return m_context; }
  // Language text `number` of the context ("Resource string not found" without one).
  TString LanguageText(uint32_t number) const;
  // The same text where it is kept, for a caller that only copies it (no string made); valid
  // while the context lives.
  const char* LanguageString(uint32_t number) const;

  // ---- Owner ----
  // Takes a reference to the new owner, drops the old one, and resets the last test time and
  // the completed-test count.
  void SetOwner(IAgentOwner* owner);
  IAgentOwner* GetOwner() const { return m_owner.Get(); }
  // REQUIRES: the agent has an owner.
  TString GetHostAddress() const { return m_owner->GetDestinationAddress(); }

  // ---- Plain accessors ----
  TString GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  TString GetTypeName() const { return m_typeName; }
  TString GetIcon() const { return m_icon; }
  TString GetTextIcon() const { return m_textIcon; }
  // The kind's description (see SetDescriptionText) unless one was set here.
  TString GetDescription() const;
  void SetDescription(const TString& text) {
    m_descriptionText = kNoDescriptionText;
    SetText(TText::kDescription, text);
  }
  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  uint32_t GetPort() const { return m_port; }
  void SetPort(uint32_t port) { m_port = port; }
  TString GetUserName() const { return Text(TText::kUserName); }
  void SetUserName(const TString& text) { SetText(TText::kUserName, text); }
  TString GetPassword() const { return Text(TText::kPassword); }
  void SetPassword(const TString& text) { SetText(TText::kPassword, text); }
  TString GetDSN() const { return Text(TText::kDsn); }
  void SetDSN(const TString& text) { SetText(TText::kDsn, text); }
  uint32_t GetAcknowledgeGroupId() const { return m_acknowledgeGroupId; }
  void SetAcknowledgeGroupId(uint32_t id) { m_acknowledgeGroupId = id; }
  uint32_t GetAlarmListId() const { return m_alarmListId; }
  void SetAlarmListId(uint32_t id) { m_alarmListId = id; }
  uint32_t GetRestartListId() const { return m_restartListId; }
  void SetRestartListId(uint32_t id) { m_restartListId = id; }
  TString GetAlarmMessage() const { return Text(TText::kAlarmMessage); }
  void SetAlarmMessage(const TString& text) { SetText(TText::kAlarmMessage, text); }
  TString GetRestartMessage() const { return Text(TText::kRestartMessage); }
  void SetRestartMessage(const TString& text) { SetText(TText::kRestartMessage, text); }
  TString GetAlarmSubject() const { return Text(TText::kAlarmSubject); }
  void SetAlarmSubject(const TString& text) { SetText(TText::kAlarmSubject, text); }
  TString GetRestartSubject() const { return Text(TText::kRestartSubject); }
  void SetRestartSubject(const TString& text) { SetText(TText::kRestartSubject, text); }
  uint32_t GetTestInterval() const { return m_testInterval; }
  void SetTestInterval(uint32_t seconds) { m_testInterval = seconds; }
  uint32_t GetLastTestTime() const { return m_lastTestTime; }
  void SetLastTestTime(uint32_t time) { m_lastTestTime = time; }
  // Seconds after the last test at which the agent is due: its interval, or its alarm delay
  // while a non-direct agent has reached its alarm generation (each test then escalates).
  uint32_t GetCurrentInterval() const;
  // The time (seconds since 1970) from which the agent is due: once more seconds than its
  // current interval have passed since its last test; kNever (of TAgentDueTimes) while it is
  // not scheduled yet (last test time 0).
  int64_t GetDueTime() const;
  // The time from which the test pass takes the agent: its due time, or kNever when it is
  // inactive, tested by a dependency tree or by scheduled events only.
  int64_t GetNextPassTime() const;
  // Takes an entry in the manager's due times under `owner` (an agent joins one manager's
  // times only, for its whole life) / gives it up. REQUIRES: no other thread writes the agent.
  void JoinDueTimes(TAgentDueTimes& times, const IAgentOwner* owner);
  void LeaveDueTimes();
  // Brings the agent's due entry up to date. The release of its write lock does it for every
  // change made under the lock; code that changes a joined agent without it (the scheduler's
  // check of its events, tests) calls this after the change.
  void RefreshDueTime() const;
  uint32_t GetTestCount() const { return m_testCount; }
  void CountTest() { ++m_testCount; }
  void* GetTestThread() const { return m_testThread; }
  void SetTestThread(void* thread) { m_testThread = thread; }
  // A working copy kept for later tests of any agent of its class lets go of what it shared
  // with the agent it was filled from: the object, the statistics collections and the log
  // entries. CopyFrom brings them back from the next agent.
  void DropSharedReferences();
  // The object of the agent's last finished test, kept for its next one (none: null); the
  // caller owns it. REQUIRES: the agent's write lock is held.
  CTestThread* TakeKeptTest() { return m_keptTest.exchange(nullptr, std::memory_order_acquire); }
  // Keeps a finished test's object, once its thread is done with it: false when one is kept
  // already (the caller then deletes its own). Needs no lock.
  bool KeepTest(CTestThread* test) {
    CTestThread* none = nullptr;
    return m_keptTest.compare_exchange_strong(none, test, std::memory_order_release,
                                              std::memory_order_relaxed);
  }
  TReadWriteLock& GetLock() { return m_lock; }
  bool IsEditLocked() const { return m_editLocked; }
  void SetEditLocked(bool locked) { m_editLocked = locked; }
  bool IsManualTest() const { return m_manualTest; }
  void SetManualTest(bool manual) { m_manualTest = manual; }
  uint32_t GetStatus() const { return m_status; }
  // Ok to Alarm and Alarm to Failed restart the status-since time; then the status is set.
  void SetStatus(uint32_t status);
  uint32_t GetStatusSince() const { return m_statusSince; }
  void SetStatusSince(uint32_t time) { m_statusSince = time; }
  uint32_t GetFlags() const { return m_flags; }
  bool GetTelnetOption() const { return m_telnetOption; }
  void SetTelnetOption(bool on) { m_telnetOption = on; }
  TAlarmState& GetAlarmState() { return m_alarmState; }
  const TAlarmState& GetAlarmState() const { return m_alarmState; }
  uint32_t GetAlarmDelay() const { return m_alarmState.GetAlarmDelay(); }
  uint32_t GetAlarmGeneration() const { return m_alarmState.GetAlarmGeneration(); }
  uint32_t GetFailures() const { return m_alarmState.GetFailures(); }
  uint32_t GetAlarmCount() const { return m_alarmState.GetAlarmCount(); }
  void RaiseAlarmLevel() { m_alarmState.RaiseAlarmLevel(); }
  const TUptimeStatistics& GetUptimeStatistics() const { return m_uptime; }
  void SetUptimeStatistics(const TUptimeStatistics& uptime) { m_uptime = uptime; }
  // Seconds since the status-since time.
  uint32_t GetUptime() const;

  // Flag tests.
  bool IsActive() const { return (m_flags & kActive) != 0; }
  // Switching on restarts the status-since time always; switching off only when the agent
  // was active.
  void SetActive(bool active);
  bool CanAutoScan() const { return (m_flags & kAutoScan) != 0; }
  bool IsDirectAlarm() const { return (m_flags & kDirectAlarm) != 0; }
  bool HasNoLogonFields() const { return (m_flags & kNoLogonFields) != 0; }
  bool IsInDependencyTree() const { return (m_flags & kInDependencyTree) != 0; }
  void SetInDependencyTree(bool on) { SetFlag(kInDependencyTree, on); }
  // Sets the in-tree flag under the agent's own lock, which the tick and the test threads
  // read it under (for the repairs, which do not hold it); a lock not had within the
  // manager's time-out leaves the flag for the next repair.
  void SetInDependencyTreeLocked(bool on);
  bool IsLogDowntime() const { return (m_flags & kLogDowntime) != 0; }
  void SetLogDowntime(bool on) { SetFlag(kLogDowntime, on); }
  bool IsLogonRequired() const { return (m_flags & kLogonRequired) != 0; }

  // Last test time 1: the next tick finds the agent due.
  void RequestImmediateTest() { SetLastTestTime(1); }
  // Status Ok, last test time, duration and completed tests 0 (an object's copy).
  void ResetForCopy();

  // ---- Settings ----
  // Writes the common block into the sub-directory the object's writer opened for the agent,
  // then the class's own keys.
  void SaveCommonSettings(TDataFile* file);
  // Positioned on the agent's entry: reads its sub-directory (unknown names go to
  // LoadSettings) and steps back to the parent. Missing keys keep their defaults.
  void LoadCommonSettings(TDataFile* file);
  // The one-byte entry TELNET_OPT of the classes with a Unix variant.
  void LoadTelnetOption(TDataFile* file, const TString& key);
  void SaveTelnetOption(TDataFile* file);

  // The agent's element for the XML command port; names are escaped for XML.
  TString GetXml() const;

  // ---- Network helpers ----
  // Connects to the owner's address at the agent's port and reads until a line is complete
  // (a banner may come in several segments), the peer closes or 2 s passed, up to 4096 bytes
  // into text (empty when nothing came). False when the connection fails.
  bool ConnectAndReadLine(TString& text);
  // Runs one command on the owner's host through a Telnet session; the session's code (0 ok,
  // 1 socket creation failed, 2 connect failed, 3 login failed, 4 receive error).
  int TelnetLogin(const TString& command, TString& output);
  // The text of a Telnet code: false for 0; 1 to 3 set a text; higher codes leave it as it is.
  static bool GetTelnetErrorText(int code, TString& text);

  // ---- Connect time-out of the agents' connections ----
  // The init.cfg setting connect_timeout of the context (see TInitSettings); its default
  // without a context.
  std::chrono::milliseconds GetConnectTimeout() const;

  // ---- Statistics parameters ----
  // Appends a copy of the catalogue's parameter of that id with extra flags and the sub-id;
  // before the agent has a context the declaration waits for SetContext. Nothing when there
  // is no statistics database; a type the catalogue lacks is left out and logged once per
  // agent kind and type.
  void AddStatisticsParameter(uint8_t id, uint32_t extraFlags, uint8_t subId);
  TStatisticsParameter* FindStatisticsParameter(uint8_t id, bool bySubId = false);
  void FindStatisticsParameters(TPtrArray<TStatisticsParameter*>& list, uint8_t id,
                                uint8_t subId);
  TStatisticsParameter* FindStatisticsParameterByFlag(uint32_t mask);
  TStatisticsParameter* GetStatisticsParameterAt(int index);
  int GetStatisticsParameterCount() const { return static_cast<int>(m_parameters.size()); }
  // Copies the flag word onto the own parameter of the same id; nothing when there is none.
  void UpdateStatisticsParameter(const TStatisticsParameter& parameter);
  // What a change asks of one parameter's storage.
  enum class TStorageChange : uint8_t { kKeep, kStore, kStop };
  // Switches the storage of the parameters, `changes` by index in the agent's list (indexes
  // beyond it keep). The rules of every such change (the agent form, the global change): a
  // parameter with fixed storage never switches; the status series stays stored while a
  // parameter that stays stored needs it, and is switched on with one needing parameter;
  // a switch of the status writes its one start mark while the series is open; what the
  // database holds of a series being closed is written out first.
  // REQUIRES: the agent's write lock held.
  void SwitchStatisticsStorage(const std::vector<TStorageChange>& changes);

  // ---- Statistics collections ----
  // The collection of the parameter id: from the agent's list, or obtained from the
  // statistics database and added to the list; null when none can be obtained.
  IStatisticsCollection* GetStatisticsStore(uint8_t id);
  IStatisticsCollection* GetStatusCollection();
  IStatisticsCollection* GetTestTimeCollection() const { return m_testTimeCollection.Get(); }
  int GetStatisticsCollectionCount() const { return static_cast<int>(m_collections.size()); }
  void DetachStatistics();
  void ClearStatisticsStores() { std::vector<TBoundCollection>().swap(m_collections); }
  // Stores the no-value marker at that time into every bound collection.
  void MarkStatisticsGap(uint32_t time);

  // ---- Test timing and results ----
  void StartTestTimer();
  // The same with a reading of TestTimerTick taken before, by the thread that runs the test
  // while it did not hold the agent's lock.
  void StartTestTimerAt(uint32_t tick) { m_testStartTick = tick; }
  // The test timer's reading of a clock: milliseconds, wrapping at 32 bits.
  static uint32_t TestTimerTick(const platform::Clock& clock);
  // Duration = now - start; stores it in seconds (passed) or the no-value marker (failed)
  // into the test-time collection.
  void StopTestTimer(bool passed);
  uint32_t GetTestDuration() const { return m_testDuration; }
  uint32_t GetTestStartTick() const { return m_testStartTick; }
  TString GetResultText() const { return m_resultText; }
  void SetResultText(const char* text) { m_resultText = text != nullptr ? text : ""; }
  // The clock behind test timing and time stamps (tests hand in their own); not copied.
  void SetClock(const platform::Clock& clock) { m_clock = &clock; }
  const platform::Clock& GetClock() const { return *m_clock; }

  // ---- Error log and status history ----
  void AddError(const TString& text);
  void AppendErrorLogEntry(TAgentLogEntry* entry);
  void ClearErrorLog();
  int GetErrorLogCount() const { return m_logs ? static_cast<int>(m_logs->errors.size()) : 0; }
  TAgentLogEntry* GetErrorLogEntry(int index) const;
  // time 0 means now.
  void AddStatusHistory(const TString& text, uint32_t status, uint32_t time);
  int GetStatusHistoryCount() const {
    return m_logs ? static_cast<int>(m_logs->history.size()) : 0;
  }
  TAgentLogEntry* GetStatusHistoryEntry(int index) const;
  // After a test, with the status the agent had before it.
  void RecordStatusChange(uint32_t previousStatus);

  // ---- Charts (TTavrixPluginCharts.cpp) ----
  // The chart span (12 hours up to now), the chart size the agent page and the notification
  // texts ask for, and the wait for a collection's lock.
  static constexpr int64_t kChartSpanSeconds = 43200;
  static constexpr uint32_t kChartWidth = 747;
  static constexpr uint32_t kChartHeight = 120;
  static constexpr uint32_t kChartLockTimeoutMs = 9000;
  // Draws the chart of the parameter at parameterIndex, or with -1 of every parameter except
  // status and test time in list order, then test time, then status; only displayed
  // parameters with a collection get one. Per chart: the PNG bytes appended to images, their
  // count to sizes and a child record (graph_description, graph_area, graph_unit, graph_min,
  // graph_max, graph_footer, graph_recordtype) to record. Returns the number of charts;
  // none while no chart renderer exists.
  int GetStatisticsCharts(TPtrArray<std::vector<uint8_t>>& images, TPtrArray<uint32_t>& sizes,
                          TPropertyRecord& record, int parameterIndex, uint32_t width,
                          uint32_t height, bool axisLabels);

  // ---- Page values and the settings form (TTavrixPluginForm.cpp) ----
  // Each form parser runs twice: with store false it only checks and stops at the first
  // failure with one message in error; with store true (after every check passed) it only
  // stores, failing only on a missing required field. Values handed out are plain text.
  static constexpr const char* kPasswordPlaceholder = "******";
  static constexpr uint32_t kMinTestInterval = 10;
  static constexpr uint32_t kMinAlarmDelay = 30;
  static constexpr int kMaxLogonLength = 32;
  // The common fields: name, interval, alarm settings, logon, flags, action lists, texts,
  // and on storing the statistics switches of the form.
  bool ParseCommonProperties(const TPropertyRecord& form, TString& error, bool store);
  // The "Statistics" page: per parameter a Display check box and, unless its storage is
  // fixed, a Store check box.
  void AddStatisticsFields(TPropertyPageList* pages);
  // Shared fields of several agent classes. name and label null: language text 144.
  void AddPortField(TPropertyGroup& group, const char* name, const char* label);
  bool ParsePortField(const TPropertyRecord& form, TString& error, bool store);
  void AddTelnetField(TPropertyGroup& group);
  bool ParseTelnetField(const TPropertyRecord& form, TString& error, bool store);
  void AddIgnoreErrorField(TPropertyGroup& group, bool current);
  bool ParseIgnoreErrorField(const TPropertyRecord& form, TString& error, bool& result,
                             bool store);
  void AddWindowsLogonFields(TPropertyGroup& group, bool blankFields);
  bool ParseWindowsLogonFields(const TPropertyRecord& form, TString& error, bool store);
  void AddLogonFields(TPropertyGroup& group, bool blankFields);
  bool ParseServiceLogonFields(const TPropertyRecord& form, TString& error, bool store);
  bool ParseHostLogonFields(const TPropertyRecord& form, TString& error, bool store);
  // True when both logon fields were posted and not both are blank; stores nothing.
  bool ReadLogonFields(const TPropertyRecord& form) const;
  // The documentation page of the agent kind ("doc.xsi?docpage=261.htm").
  TString GetHelpPage() const { return m_helpPage; }

 protected:
  // For the class constructors: the kind's own texts, the same for each of its agents.
  // REQUIRES: text lives as long as the program (a literal or a kind's static declaration).
  void SetTypeName(const char* text) { m_typeName = text; }
  void SetIcon(const char* text) { m_icon = text; }
  void SetTextIcon(const char* text) { m_textIcon = text; }
  void SetHelpPage(const char* text) { m_helpPage = text; }
  // The kind's description: text `number` of the context's language, looked up when asked,
  // so that it is in the language of the context the agent is given and no agent holds a
  // copy of it.
  void SetDescriptionText(uint32_t number) {
    SetText(TText::kDescription, TString());
    m_descriptionText = number;
  }
  void SetFlag(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
  uint32_t NowSeconds() const;

 private:
  friend class TAgentDueTimes;
  // The agent's lock calls it before each write release: every change made under the lock
  // reaches the due entry, whichever member it went to.
  static void OnWriteRelease(void* agent);

  using TLogList = std::vector<TRefPtr<TAgentLogEntry>>;
  // The error log and the status history, made at the first entry of either: most agents
  // have neither, and two lists in place took 80 bytes of each.
  struct TLogs {
    TLogList errors;
    TLogList history;
  };
  // A collection the agent obtained, with the parameter id it was obtained for.
  struct TBoundCollection {
    uint8_t id = 0;
    TRefPtr<IStatisticsCollection> collection;
  };
  // Appends to the list of m_logs (made when missing), dropping its oldest beyond
  // kMaxLogEntries.
  void AppendBounded(TLogList TLogs::*list, TAgentLogEntry* entry);
  // Page values and the settings form (TTavrixPluginForm.cpp).
  enum class TLogonKind { kWindows, kService, kHost };
  bool ParseLogonPair(const TPropertyRecord& form, TString& error, bool store,
                      const char* userField, const char* passwordField, TLogonKind kind);
  // The form's Display boxes, and its Store boxes through the rules above.
  void SwitchStatisticsStorage(const TPropertyRecord& form);
  // Charts (TTavrixPluginCharts.cpp): draws one parameter's chart with the renderer; the
  // caption goes to caption and the PNG bytes to png.
  void DrawChart(const TStatisticsParameter& parameter, IGraphRenderer& renderer,
                 uint32_t width, uint32_t height, bool axisLabels, std::vector<uint8_t>& png,
                 TString& caption);
  // Whether the network of that id exists, and then whether it is active.
  bool FindOwnerNetwork(uint32_t networkId, bool& active) const;
  // The state values, the texts only when wanted; the networks are looked up only when
  // `wantsNetwork`.
  void ReadStateValues(int64_t now, bool wantsNext, bool wantsUptime, bool wantsNetwork,
                       TStateValues& out, const TNetworkState* network = nullptr) const;
  void Init(uint32_t flags, IAgentOwner* owner);

  // The texts most agents leave empty (settings an operator may give; the description, which
  // some kinds set), kept in a block made only when one is set: a server holds an agent per
  // host and check, and eight strings in place took 320 bytes of each.
  enum class TText : uint8_t {
    kDescription,
    kUserName,
    kPassword,
    kDsn,
    kAlarmMessage,
    kRestartMessage,
    kAlarmSubject,
    kRestartSubject,
  };
  const TString& Text(TText slot) const { return m_texts.Get(static_cast<uint8_t>(slot)); }
  void SetText(TText slot, TString text) {
    m_texts.Set(static_cast<uint8_t>(slot), std::move(text));
  }

  static constexpr uint32_t kNoDescriptionText = 0xFFFFFFFF;

  // A statistics parameter declared before the agent had a context.
  struct TDeclaredParameter {
    uint8_t id = 0;
    uint32_t extraFlags = 0;
    uint8_t subId = 0;
  };

  // In an order without gaps (a server holds an agent per host and check): the words first,
  // then the 32-bit fields together, the flags of a byte last.
  uint32_t m_status = kStatusOk;  // fills the room the base classes leave
  IAgentContext* m_context = nullptr;
  // Only until the agent has a context (SetContext takes them): made at the first.
  std::unique_ptr<std::vector<TDeclaredParameter>> m_declaredParameters;
  // Sized to what the kind declares (see SetContext) and to what it binds.
  std::vector<TStatisticsParameter> m_parameters;
  std::vector<TBoundCollection> m_collections;
  void* m_testThread = nullptr;
  std::atomic<CTestThread*> m_keptTest{nullptr};  // owned
  TReadWriteLock m_lock;
  // The manager's due times this agent joined (it holds a reference), and its ticket there
  // (written under their mutex, read by the agent's writes without it).
  std::atomic<TAgentDueTimes*> m_dueTimes{nullptr};
  mutable std::atomic<int64_t> m_dueTicket{TAgentDueTimes::kNoTicket};
  TRefPtr<IAgentOwner> m_owner;
  TString m_name;
  // The kind's texts (see SetTypeName).
  const char* m_typeName = "";
  const char* m_icon = "";
  const char* m_textIcon = "";
  const char* m_helpPage = "";
  TSparseTexts m_texts;
  TString m_resultText;
  TRefPtr<IStatisticsCollection> m_statusCollection;
  TRefPtr<IStatisticsCollection> m_testTimeCollection;
  std::unique_ptr<TLogs> m_logs;
  const platform::Clock* m_clock = &platform::Clock::Real();
  TUptimeStatistics m_uptime;
  TAlarmState m_alarmState;
  uint32_t m_flags = 0;
  uint32_t m_lastTestTime = 0;
  uint32_t m_testInterval = 60;
  uint32_t m_testDuration = 0;
  uint32_t m_testStartTick = 0;
  uint32_t m_testCount = 0;
  uint32_t m_port = 0;
  uint32_t m_acknowledgeGroupId = 0;
  uint32_t m_id = 0;
  uint32_t m_alarmListId = 0;
  uint32_t m_restartListId = 0;
  uint32_t m_statusSince = 0;
  uint32_t m_descriptionText = kNoDescriptionText;  // see SetDescriptionText
  bool m_editLocked = false;
  bool m_manualTest = false;
  bool m_telnetOption = false;
};

}  // namespace ov
