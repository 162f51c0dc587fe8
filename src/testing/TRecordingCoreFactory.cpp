#include "testing/TRecordingCoreFactory.h"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/TStatisticsParameter.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TPropertyRecordList.h"
#include "model/TActionJob.h"
#include "platform/Event.h"
#include "testing/TRecordingGraphRenderer.h"

namespace ov {

namespace {

// Records its creation and destruction under its name.
class TRecorded {
 public:
  TRecorded(TCallRecorder& recorder, std::string name)
      : m_recorder(recorder), m_name(std::move(name)) {
    Record("create");
  }
  ~TRecorded() { Record("destroy"); }
  TRecorded(const TRecorded&) = delete;
  TRecorded& operator=(const TRecorded&) = delete;

  void Record(const std::string& what) const { m_recorder.Record(m_name + ": " + what); }

 private:
  TCallRecorder& m_recorder;
  std::string m_name;
};

class TFakeSetupGuide : public ISetupGuide {
 public:
  explicit TFakeSetupGuide(TCallRecorder& recorder) : m_log(recorder, "setup guide") {}
  void BuildSteps() override { m_log.Record("build steps"); }
  // Records "setup guide: fill <url>"; adds nothing.
  void FillTemplate(TTemplateParams&, std::string_view url, THttpSession&) override {
    m_log.Record("fill " + std::string(url));
  }
  // Records "setup guide: select <index>"; the fake has no guide.
  bool SelectGuide(int index, bool) override {
    m_log.Record("select " + std::to_string(index));
    return false;
  }

 private:
  TRecorded m_log;
};

// The samples of every series of the fake database, by agent id and type.
struct TFakeSampleStore {
  std::mutex mutex;
  std::map<std::pair<uint32_t, uint8_t>, std::vector<TStatSample>> samples;
};

// A statistics series that records what the agents do with it, as
// "series <agent id>/<type>: <what>", and keeps the samples stored into it for the charts.
// While locksBusy is set its lock counts as held by someone else. The database's store keeps
// the samples of every series for ReadRange.
class TFakeStatisticsCollection : public IStatisticsCollection {
 public:
  TFakeStatisticsCollection(TCallRecorder& recorder, uint32_t agentId, uint8_t type,
                            const std::atomic<bool>& locksBusy,
                            std::shared_ptr<TFakeSampleStore> store)
      : m_recorder(recorder),
        m_prefix("series " + std::to_string(agentId) + "/" + std::to_string(type) + ": "),
        m_locksBusy(locksBusy),
        m_key(agentId, type),
        m_store(std::move(store)) {}

  void StoreValue(int64_t time, float value) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_newest = time;
      m_samples.Add(TStatSample{static_cast<uint32_t>(time), value});
    }
    {
      std::lock_guard<std::mutex> lock(m_store->mutex);
      m_store->samples[m_key].push_back(TStatSample{static_cast<uint32_t>(time), value});
    }
    m_recorder.Record(m_prefix + "store " + std::to_string(time) + " " +
                      TString::Formatted("%g", static_cast<double>(value)).Str());
  }
  int64_t GetNewestTime() const override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_newest;
  }
  void SetScale(float) override {}
  void SetStorageOpen(bool open) override {
    m_recorder.Record(m_prefix + (open ? "storage open" : "storage closed"));
  }
  void SetStatusSeries(bool on) override {
    if (on) m_recorder.Record(m_prefix + "status series");
  }
  bool CopySamples(TPtrArray<TStatSample>& samples, uint32_t timeoutMs) const override {
    if (m_locksBusy.load()) {
      m_recorder.Record(m_prefix + "lock timed out after " + std::to_string(timeoutMs) + " ms");
      return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const TStatSample& sample : m_samples) samples.Add(sample);
    return true;
  }

 private:
  TCallRecorder& m_recorder;
  std::string m_prefix;
  const std::atomic<bool>& m_locksBusy;
  mutable std::mutex m_mutex;
  int64_t m_newest = 0;
  TPtrArray<TStatSample> m_samples;
  std::pair<uint32_t, uint8_t> m_key;
  std::shared_ptr<TFakeSampleStore> m_store;
};

// Records "telnet: prompts" and "telnet: execute <host>:<port> <user> <command>" (never the
// password) and answers the code and output it was made with.
class TFakeTelnetSession : public ITelnetSession {
 public:
  TFakeTelnetSession(TCallRecorder& recorder, int code, std::string output)
      : m_recorder(recorder), m_code(code), m_output(std::move(output)) {}
  void SetPrompts(const TProgramSettings&) override { m_recorder.Record("telnet: prompts"); }
  int Execute(const TString& host, uint32_t port, const TString& command,
              const TString& userName, const TString&) override {
    m_recorder.Record("telnet: execute " + host.Str() + ":" + std::to_string(port) + " " +
                      userName.Str() + " " + command.Str());
    return m_code;
  }
  TString GetOutput() const override { return TString(m_output); }

 private:
  TCallRecorder& m_recorder;
  int m_code;
  std::string m_output;
};

class TFakeStatisticsDatabase : public IStatisticsDatabase {
 public:
  TFakeStatisticsDatabase(TCallRecorder& recorder, bool openThrows,
                          const std::atomic<bool>& locksBusy, const std::atomic<int>& readResult)
      : m_log(recorder, "statistics database"),
        m_recorder(recorder),
        m_openThrows(openThrows),
        m_locksBusy(locksBusy),
        m_readResult(readResult) {
    // The catalogue's defaults of the base parameters (status displayed, test time neither
    // displayed nor stored) and one value parameter for agents of tests.
    m_catalogue.Add(TStatisticsParameter(kStatusType, "Status", TStatisticsParameter::kDisplayed));
    m_catalogue.Add(TStatisticsParameter(kTestTimeType, "Test time", 0));
    m_catalogue.Add(TStatisticsParameter(TRecordingCoreFactory::kValueParameter, "Value",
                                         TStatisticsParameter::kDisplayed));
    // Every type an agent kind stores its values under, with the real catalogue's flags,
    // bounds and sub-ids, so each kind's values can be checked here. Names that the real
    // catalogue takes from the language file are fixed stand-ins.
    constexpr double kNone = TStatisticsParameter::kNoValue;
    static const struct {
      uint8_t id;
      const char* group;
      const char* name;
      const char* unit;
      double min;
      double max;
      double nominalMax;
      uint32_t flags;
      float resolution;
      uint8_t subId;
    } kTypes[] = {
        {6, "Ping", "Response time", "ms", 0.0, kNone, 10000.0, 0x02, 0.1f, 0},
        {7, "Ping", "Packet loss", "%", 0.0, 100.0, 0.0, 0x02, 0.1f, 0},
        {5, "CPU load", "CPU Load", "%", 0.0, 100.0, 0.0, 0x02, 1.0f, 0},
        {8, "Swap size", "Swap used", "%", 0.0, 100.0, 0.0, 0x02, 1.0f, 0},
        {4, "Disk size", "Free disk space", "GB", 0.0, kNone, 10.0, 0x02, 0.001f, 0},
        {10, "Memory size", "Free memory", "MB", 0.0, kNone, 1000.0, 0x02, 1.0f, 0},
        {11, "NIC load", "NIC load", "KB/s", 0.0, kNone, 1000.0, 0x02, 1.0f, 0},
        {12, "Mail QOS", "Mail round trip", "s", 0.0, kNone, 300.0, 0x02, 0.1f, 0},
        {18, "Mail QOS", "SMTP send time", "s", 0.0, kNone, 300.0, 0x02, 0.1f, 0},
        {19, "Mail QOS", "POP3 login time", "s", 0.0, kNone, 300.0, 0x02, 0.1f, 0},
        {16, "TempTrax", "Temperature measurement", "", kNone, kNone, 30.0, 0x08, 0.1f, 0},
        {26, "TempTrax", "Probe 1", "", kNone, kNone, 30.0, 0x12, 0.1f, 16},
        {27, "TempTrax", "Probe 2", "", kNone, kNone, 30.0, 0x12, 0.1f, 16},
        {28, "TempTrax", "Probe 3", "", kNone, kNone, 30.0, 0x12, 0.1f, 16},
        {29, "TempTrax", "Probe 4", "", kNone, kNone, 30.0, 0x12, 0.1f, 16},
        {13, "SNMP Get value", "SNMP value", "", kNone, kNone, 100.0, 0x02, 0.1f, 0},
        {14, "SSH2 script value", "Script value", "", kNone, kNone, 100.0, 0x02, 0.1f, 0},
        {15, "Winperf", "Counter value", "", kNone, kNone, 100.0, 0x02, 0.1f, 0},
        {17, "SQL Query value", "SQL Query value", "", kNone, kNone, 100.0, 0x02, 0.1f, 0},
    };
    for (const auto& type : kTypes) {
      TStatisticsParameter parameter(type.id, type.name, type.flags);
      parameter.SetGroupName(type.group);
      parameter.SetUnit(type.unit);
      parameter.SetValueMin(type.min);
      parameter.SetValueMax(type.max);
      parameter.SetThirdValue(type.nominalMax);
      parameter.SetScale(type.resolution);
      parameter.SetSubId(type.subId);
      m_catalogue.Add(parameter);
    }
  }

  void BuildParameterCatalogue() override { m_log.Record("build catalogue"); }
  bool Open(const TString& folder) override {
    m_log.Record("open " + folder.Str());
    if (m_openThrows) throw std::runtime_error("cannot open");
    return true;
  }
  const TStatisticsParameter* FindParameterType(uint8_t type) const override {
    for (const TStatisticsParameter& parameter : m_catalogue) {
      if (parameter.GetId() == type) return &parameter;
    }
    return nullptr;
  }
  int GetParameterTypeCount() const override { return m_catalogue.GetCount(); }
  const TStatisticsParameter* GetParameterTypeAt(int index) const override {
    return &m_catalogue[index];
  }
  TRefPtr<IStatisticsCollection> GetCollection(uint32_t agentId, uint8_t type) override {
    m_log.Record("collection " + std::to_string(agentId) + "/" + std::to_string(type));
    return TRefPtr<IStatisticsCollection>(
        new TFakeStatisticsCollection(m_recorder, agentId, type, m_locksBusy, m_store));
  }
  bool Flush(const TString& folder) override {
    m_log.Record("flush " + folder.Str());
    return true;
  }
  void PurgeAgents(const TPtrArray<uint32_t>&) override { m_log.Record("purge agents"); }
  bool GetSizeReport(TString& text) override {
    text = "";
    return true;
  }
  bool ReloadAndRecreate() override {
    m_log.Record("reload and recreate");
    return true;
  }
  bool IsRebuilding() const override { return false; }
  uint32_t GetBytesPerHour() const override { return 0; }
  using IStatisticsDatabase::ReadRange;
  int ReadRange(const TPtrArray<TRangeRequest>& requests, const TRangeBlockCollector& collector,
                TRangeProgress*) override {
    std::string agents;
    for (const TRangeRequest& request : requests) agents += " " + std::to_string(request.agentId);
    m_log.Record("read range" + agents);
    const int result = m_readResult.load();
    for (int index = 0; index < requests.GetCount(); ++index) {
      const TRangeRequest& request = requests[index];
      std::vector<TStatSample> found;
      {
        std::lock_guard<std::mutex> hold(m_store->mutex);
        for (const TStatSample& sample :
             m_store->samples[{request.agentId, request.parameterType}]) {
          if (sample.time >= request.periodStart && sample.time <= request.periodEnd) {
            found.push_back(sample);
          }
        }
      }
      std::stable_sort(found.begin(), found.end(),
                       [](const TStatSample& a, const TStatSample& b) {
                         return a.time < b.time;
                       });
      for (size_t first = 0; first < found.size(); first += 2) {
        TRangeBlock block;
        block.requestIndex = index;
        block.request = &request;
        block.samples = &found[first];
        block.count = static_cast<int>(std::min<size_t>(2, found.size() - first));
        block.firstTime = block.samples[0].time;
        block.lastTime = block.samples[block.count - 1].time;
        collector(block);
        if (result != kReadOk) return result;
      }
    }
    return result;
  }

 private:
  TRecorded m_log;
  TCallRecorder& m_recorder;
  bool m_openThrows;
  const std::atomic<bool>& m_locksBusy;
  const std::atomic<int>& m_readResult;
  std::shared_ptr<TFakeSampleStore> m_store = std::make_shared<TFakeSampleStore>();
  TPtrArray<TStatisticsParameter> m_catalogue;
};

class TFakeTipList : public ITipList {
 public:
  explicit TFakeTipList(TCallRecorder& recorder) : m_log(recorder, "tip list") {}
  void LoadTips() override { m_log.Record("load tips"); }

 private:
  TRecorded m_log;
};

class TFakeScheduler : public IScheduler {
 public:
  TFakeScheduler(TCallRecorder& recorder,
                 const std::vector<TRecordingCoreFactory::TScheduledEvent>& events,
                 const std::vector<uint32_t>& onDuty)
      : m_log(recorder, "scheduler"), m_events(events), m_onDuty(onDuty) {}

  void SetContext(IActionContext* context) override {
    m_log.Record(context != nullptr ? "set context" : "set context null");
  }
  void Run(const TPtrArray<TRefPtr<TTavrixObject>>&) override { m_log.Record("run"); }
  // As the real scheduler: the flag its maintenance windows set on the object.
  bool IsObjectInMaintenance(const TTavrixObject& object) const override {
    return object.IsInMaintenance();
  }
  bool IsOperatorOnDuty(uint32_t operatorId) const override {
    for (const uint32_t id : m_onDuty) {
      if (id == operatorId) return true;
    }
    return false;
  }
  void LoadSchedule(TDataFile&) override { m_log.Record("load schedule"); }
  void LoadEvent(TDataFile&) override { m_log.Record("load event"); }
  void LoadMaintenance(TDataFile&) override { m_log.Record("load maintenance"); }
  bool Save(TDataFile&) override {
    m_log.Record("save");
    return true;
  }
  int GetEventCount() const override { return static_cast<int>(m_events.size()); }
  uint32_t GetEventActionType(int index) const override {
    return m_events[static_cast<size_t>(index)].actionType;
  }
  TString GetEventParam(int index, int param) const override {
    const TRecordingCoreFactory::TScheduledEvent& event = m_events[static_cast<size_t>(index)];
    return TString(param == 0 ? event.param0 : param == 1 ? event.param1 : std::string());
  }
  void ValidateReferences() override { m_log.Record("validate references"); }
  void RemoveDeletedObjects(const TPtrArray<uint32_t>&) override {
    m_log.Record("remove deleted objects");
  }
  // "remove deleted operators 3,7": the ids that stay.
  void RemoveDeletedOperators(const TPtrArray<uint32_t>& validIds) override {
    std::string ids;
    for (const uint32_t id : validIds) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    m_log.Record("remove deleted operators " + ids);
  }
  void RemoveGroupFromEvents(uint32_t id) override {
    m_log.Record("remove group from events " + std::to_string(id));
  }
  void RemoveOperatorFromEvents(uint32_t id) override {
    m_log.Record("remove operator from events " + std::to_string(id));
  }
  // "queue report run 7 a@x,b@x": the report and its recipients.
  void QueueReportRun(uint32_t reportId, const TPtrArray<TString>& recipients, const TString&,
                      const TString&, const TString&, const TString&, uint16_t) override {
    std::string list;
    for (const TString& address : recipients) list += (list.empty() ? "" : ",") + address.Str();
    m_log.Record("queue report run " + std::to_string(reportId) + " " + list);
  }

 private:
  TRecorded m_log;
  const std::vector<TRecordingCoreFactory::TScheduledEvent>& m_events;
  const std::vector<uint32_t>& m_onDuty;
};

class TFakeXmlCommandPort : public IXmlCommandPort {
 public:
  TFakeXmlCommandPort(TCallRecorder& recorder, bool createSucceeds, bool listenSucceeds)
      : m_log(recorder, "xml port"),
        m_createSucceeds(createSucceeds),
        m_listenSucceeds(listenSucceeds) {}

  bool Create(uint32_t port) override {
    m_log.Record("create socket " + std::to_string(port));
    m_open = m_createSucceeds;
    return m_createSucceeds;
  }
  bool Listen() override {
    m_log.Record("listen");
    return m_listenSucceeds;
  }
  bool Close() override {
    m_log.Record("close");
    m_open = false;
    return true;
  }
  bool IsOpen() const override { return m_open; }
  TString GetErrorText() const override {
    return m_createSucceeds && m_listenSucceeds ? TString() : TString("Address already in use");
  }

 private:
  TRecorded m_log;
  bool m_createSucceeds;
  bool m_listenSucceeds;
  bool m_open = false;
};

class TFakeMibTree : public IMibTree {
 public:
  explicit TFakeMibTree(TCallRecorder& recorder) : m_log(recorder, "mib tree") {}
  void StartImportThread() override { m_log.Record("start import thread"); }
  void StopImportThread() override { m_log.Record("stop import thread"); }
  bool FindNode(std::string_view, TString&, TString&) override { return false; }

 private:
  TRecorded m_log;
};

class TFakeBitmapFont : public IBitmapFont {
 public:
  explicit TFakeBitmapFont(TCallRecorder& recorder) : m_log(recorder, "bitmap font") {}
  void Load(const TString& fileName) override { m_log.Record("load " + fileName.Str()); }

 private:
  TRecorded m_log;
};

class TFakeTaskManager : public ITaskManager {
 public:
  explicit TFakeTaskManager(TCallRecorder& recorder) : m_log(recorder, "task manager") {}
  void Load(TDataFile&) override { m_log.Record("load"); }
  bool Save(TDataFile&) override {
    m_log.Record("save");
    return true;
  }

 private:
  TRecorded m_log;
};

class TFakeSnmpManager : public ISnmpManager {
 public:
  TFakeSnmpManager(TCallRecorder& recorder, bool startSucceeds)
      : m_log(recorder, "snmp"), m_startSucceeds(startSucceeds) {}
  bool StartTrapCollector() override {
    m_log.Record("start trap collector");
    return m_startSucceeds;
  }
  void Close() override { m_log.Record("close"); }
  bool GetTraps(const TString&, const TString&, const TString&, TSnmpTrapArray&) override {
    return false;
  }

 private:
  TRecorded m_log;
  bool m_startSucceeds;
};

class TFakePerfDataReader : public IPerfDataReader {
 public:
  explicit TFakePerfDataReader(TCallRecorder& recorder) : m_log(recorder, "perf reader") {}
  TRefPtr<TPerfHost> GetHost(const TString&) override { return nullptr; }
  int32_t ConnectIpcShare(const TString&, const TString&, const TString&) override { return 0; }
  bool GetCounterValue(double& value, const TString&, const TString&, const TString&,
                       const TString&) override {
    value = 0;
    return false;
  }
  bool ListProcesses(TPtrArray<TString>&, const TString&) override { return false; }

 private:
  TRecorded m_log;
};

template <typename Interface>
class TFakeModule : public Interface {
 public:
  TFakeModule(TCallRecorder& recorder, const char* name) : m_log(recorder, name) {}

 private:
  TRecorded m_log;
};

// Fills what the factory's moduleAnswer says: a pair, or a child record for a list.
bool AnswerModuleCall(const TRecordingCoreFactory::TModuleAnswer& answer, TNameValueList& result,
                      bool list, TString& error) {
  if (list) {
    TPropertyRecord record;
    record.AddValue("name", TString(answer.name));
    result.GetRecords().AddTail(record);
  } else {
    result.AddPair("name", TString(answer.name));
  }
  if (!answer.error.empty()) error = TString(answer.error);
  return answer.ok;
}

constexpr const char* kLockedText =
    "This function is currently locked by another user. Try again in a few moments";

// Puts the pair `key` with the name of `id` into `result`; false with `missing` for an id the
// map lacks, or with the lock text while `locked`.
bool AnswerName(const std::map<uint32_t, std::string>& names, uint32_t id, const char* key,
                const char* missing, bool locked, TNameValueList& result, TString& error) {
  if (locked) {
    error = kLockedText;
    return false;
  }
  const auto found = names.find(id);
  if (found == names.end()) {
    error = missing;
    return false;
  }
  result.AddPair(key, TString(found->second));
  return true;
}

class TFakeReportModule : public IReportModule {
 public:
  explicit TFakeReportModule(TRecordingCoreFactory& factory)
      : m_log(factory.Recorder(), "report module"), m_factory(factory) {}
  bool GetReport(uint32_t reportId, TNameValueList& result, TString& error) override {
    m_log.Record("report " + std::to_string(reportId));
    return AnswerName(m_factory.reportNamesById, reportId, "report_name", "Report not found",
                      m_factory.namesLocked, result, error);
  }

 private:
  TRecorded m_log;
  const TRecordingCoreFactory& m_factory;
};

class TFakeOperatorModule : public IOperatorModule {
 public:
  explicit TFakeOperatorModule(TRecordingCoreFactory& factory)
      : m_log(factory.Recorder(), "operator module"), m_factory(factory) {}
  bool GetGroup(uint32_t groupId, TNameValueList& result, TString& error) override {
    m_log.Record("group " + std::to_string(groupId));
    if (m_factory.groupNamesById.empty()) {
      return AnswerModuleCall(m_factory.moduleAnswer, result, false, error);
    }
    return AnswerName(m_factory.groupNamesById, groupId, "groupname", "Group not found",
                      m_factory.namesLocked, result, error);
  }
  bool GetOperator(uint32_t operatorId, TNameValueList& result, TString& error) override {
    m_log.Record("operator " + std::to_string(operatorId));
    return AnswerName(m_factory.operatorLoginsById, operatorId, "username",
                      "Operator does not exist", m_factory.namesLocked, result, error);
  }
  bool GetOperatorNames(const TPtrArray<uint32_t>& ids, TPropertyRecord& result,
                        TString& error) override {
    std::string list;
    for (const uint32_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    m_log.Record("operator names " + list);
    if (m_factory.namesLocked) {
      error = kLockedText;
      return false;
    }
    for (const uint32_t id : ids) {
      const auto found = m_factory.operatorLoginsById.find(id);
      if (found == m_factory.operatorLoginsById.end()) continue;
      TPropertyRecord record;
      record.AddValue("username", TString(found->second));
      result.AddChild(record);
    }
    return true;
  }

 private:
  TRecorded m_log;
  const TRecordingCoreFactory& m_factory;
};

class TFakeSettingsModule : public ISettingsModule {
 public:
  explicit TFakeSettingsModule(TRecordingCoreFactory& factory)
      : m_log(factory.Recorder(), "settings module"), m_factory(factory) {}
  bool GetActionLists(TNameValueList& result, int mode, TString& error) override {
    m_log.Record("action lists " + std::to_string(mode));
    return AnswerModuleCall(m_factory.moduleAnswer, result, true, error);
  }
  bool GetActionList(uint32_t listId, TNameValueList& result, TString& error) override {
    m_log.Record("action list " + std::to_string(listId));
    return AnswerModuleCall(m_factory.moduleAnswer, result, false, error);
  }
  bool GetDependencyTreeList(TNameValueList& result, int mode, TString& error) override {
    m_log.Record("dependency trees " + std::to_string(mode));
    return AnswerModuleCall(m_factory.moduleAnswer, result, true, error);
  }

 private:
  TRecorded m_log;
  const TRecordingCoreFactory& m_factory;
};

class TFakeObjectModule : public IObjectModule {
 public:
  explicit TFakeObjectModule(TRecordingCoreFactory& factory)
      : m_log(factory.Recorder(), "object module"), m_factory(factory) {}
  using IObjectModule::GetObjectList;
  int GetObjectList(TPropertyRecord& result, const TString& login, TString& message) override {
    m_log.Record("object list " + login.Str());
    message = "";
    for (const TRecordingCoreFactory::TListedObject& listed : m_factory.listedObjects) {
      TPropertyRecord record;
      record.AddValue("objectname", TString(listed.name));
      record.AddValue("objecttarget", TString(listed.target));
      record.AddValue("objectdescription", TString(listed.description));
      result.AddChild(record);
    }
    return 0;
  }
  bool GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                          TString& error) override {
    std::string list;
    for (const uint32_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    m_log.Record("object names " + list);
    if (m_factory.objectNamesLocked) {
      error = "This function is currently locked by another user. Try again in a few moments";
      return false;
    }
    for (const uint32_t id : ids) {
      const auto found = m_factory.objectNamesById.find(id);
      if (found == m_factory.objectNamesById.end()) continue;
      TPropertyRecord record;
      record.AddValue("objectname", TString(found->second));
      record.AddValue("objectid", static_cast<int>(id));
      names.AddTail(record);
    }
    return true;
  }

 private:
  TRecorded m_log;
  const TRecordingCoreFactory& m_factory;
};

// A thread that runs until the manager's running flag is clear (and the factory lets go).
template <typename Interface>
class TFakeThread : public Interface {
 public:
  TFakeThread(TCallRecorder& recorder, const char* name, TTavrixCore& core,
              const std::atomic<bool>& hold)
      : Interface(name), m_log(recorder, name), m_core(core), m_hold(hold) {}
  ~TFakeThread() override { this->Join(); }

 protected:
  void Run() override {
    m_log.Record("run");
    while (m_core.IsRunning() || m_hold.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  TRecorded m_log;

 private:
  TTavrixCore& m_core;
  const std::atomic<bool>& m_hold;
};

class TFakeActionThread : public TFakeThread<IActionThread> {
 public:
  TFakeActionThread(TCallRecorder& recorder, const char* name, TTavrixCore& core,
                    const std::atomic<bool>& hold, const std::atomic<bool>& accept)
      : TFakeThread(recorder, name, core, hold), m_accept(accept) {}
  // Jobs it accepted are kept (never run) until the thread object goes.
  bool AddJob(TActionJob* job) override {
    m_log.Record("add job");
    if (!m_accept.load()) return false;
    std::lock_guard<std::mutex> guard(m_jobsMutex);
    m_jobs.emplace_back(job);
    return true;
  }

 private:
  const std::atomic<bool>& m_accept;
  std::mutex m_jobsMutex;
  std::vector<std::unique_ptr<TActionJob>> m_jobs;
};

class TFakeStatisticsThread : public TFakeThread<IStatisticsThread> {
 public:
  using TFakeThread::TFakeThread;
  void ForceFlush() override { m_log.Record("force flush"); }
};

// Runs until its stop event is set.
class TFakeSyslogServer : public ISyslogServer {
 public:
  explicit TFakeSyslogServer(TRecordingCoreFactory& factory)
      : ISyslogServer("syslog server"), m_log(factory.Recorder(), "syslog server"),
        m_factory(factory) {}
  ~TFakeSyslogServer() override {
    m_stop.Set();
    Join();
  }

  uint32_t GetPort() const override { return m_port.load(); }
  void SetPort(uint32_t port) override {
    m_log.Record("port " + std::to_string(port));
    m_port = port;
  }
  void SetTimeToLive(uint32_t seconds) override {
    m_log.Record("time to live " + std::to_string(seconds));
  }
  void SignalStop() override {
    m_log.Record("signal stop");
    m_stop.Set();
  }
  bool ReadMessages(TPtrArray<std::shared_ptr<const TMessage>>& messages, int maximum) override {
    for (const TMessage& message : m_factory.syslogMessages) {
      if (maximum > 0 && messages.GetCount() >= maximum) break;
      messages.Add(std::make_shared<const TMessage>(message));
    }
    return true;
  }
  bool TakeMessages(const TString& selection, const TString& sender,
                    TPtrArray<std::shared_ptr<const TMessage>>& messages) override {
    m_log.Record("take " + selection.Str() + " from " + sender.Str());
    (void)messages;
    return false;
  }

 protected:
  void Run() override {
    m_log.Record("run");
    m_stop.Wait();
    while (m_factory.holdSyslogServerStop.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  TRecorded m_log;
  const TRecordingCoreFactory& m_factory;
  std::atomic<uint32_t> m_port{514};
  platform::Event m_stop{platform::Event::Mode::kManualReset};
};

class TFakeHttpServer : public IHttpServer {
 public:
  TFakeHttpServer(TRecordingCoreFactory& factory)
      : m_log(factory.Recorder(), "web server"), m_factory(factory) {}

  void SetRootFolder(const TString& folder) override { m_log.Record("root " + folder.Str()); }
  void Start() override {
    m_log.Record("start");
    if (m_factory.webServerFailures > 0) {
      --m_factory.webServerFailures;
      if (m_factory.webServerThrowsUnknown) throw 42;
      throw std::runtime_error(m_factory.webServerError);
    }
  }
  void Stop() override { m_log.Record("stop"); }
  void SetPageModules(IUserModule* user, IOperatorModule* op, IObjectModule* object,
                      ISettingsModule* settings, IReportModule* report) override {
    std::string given;
    for (const void* module : {static_cast<const void*>(user), static_cast<const void*>(op),
                               static_cast<const void*>(object),
                               static_cast<const void*>(settings),
                               static_cast<const void*>(report)}) {
      given += module != nullptr ? '+' : '-';
    }
    m_log.Record("modules " + given);
  }
  uint64_t GetPageContainerMemory() const override { return 0; }
  bool GetTemplateText(const TString& name, TString& text) override {
    const auto found = m_factory.webTemplates.find(name.Str());
    if (found == m_factory.webTemplates.end()) return false;
    m_log.Record("template " + name.Str());
    text = TString(found->second);
    return true;
  }
  void AddUserPage(const TString& text, const TString& page, const TString& operatorName,
                   const TString& title) override {
    m_log.Record("user page '" + text.Str() + "' page " + page.Str() + " operator " +
                 operatorName.Str() + " title " + title.Str());
  }
  bool HasLiveSession(const TString& operatorName) override {
    const auto& live = m_factory.liveWebSessions;
    return std::find(live.begin(), live.end(), operatorName.Str()) != live.end();
  }

 private:
  TRecorded m_log;
  TRecordingCoreFactory& m_factory;
};

// A report thread that records what it is given and, once started, waits while the factory
// holds report threads, then removes its run like a real one and deletes itself.
class TFakeReportThread : public IReportThread {
 public:
  TFakeReportThread(TRecordingCoreFactory& factory, TTavrixCore& core)
      : IReportThread("report thread"),
        m_log(factory.Recorder(), "report thread"),
        m_core(core),
        m_hold(factory.holdReportThreads) {}

  void SetSettings(const TReportRunSettings& settings) override {
    std::string users;
    for (const TString& user : settings.users) users += (users.empty() ? "" : ",") + user.Str();
    m_log.Record("settings '" + settings.requester.Str() + "' template '" +
                 settings.templateText.Str() + "' users " + users + " export " + (settings.exportData ? "on" : "off") +
                 " file '" + settings.exportFileName.Str() + "' separator " +
                 std::string(1, settings.separator) + " odbc '" +
                 settings.odbcDataSource.Str() + "' copy '" + settings.copyFolder.Str() +
                 "' ftp " + settings.ftpHost.Str() + ":" + std::to_string(settings.ftpPort));
    // A line of its own, so the tests that compare the line above keep it.
    m_log.Record("odbc '" + settings.odbcDataSource.Str() + "' db '" +
                 settings.odbcDatabase.Str() + "' user '" + settings.odbcUser.Str() +
                 "' password '" + settings.odbcPassword.Str() + "'");
  }
  void SetReport(const TRefPtr<TReport>& report, int64_t reportTime) override {
    std::string text = "none";
    if (report) {
      text = report->GetName().Str() + " #" + std::to_string(report->GetId());
      for (int n = 0; n < report->GetGraphCount(); ++n) {
        TRefPtr<TReportGraph> graph = report->GetGraph(n);
        text += " [";
        for (int i = 0; i < graph->GetInputCount(); ++i) {
          text += (i ? "|" : "") + graph->GetInput(i)->GetName().Str();
        }
        text += "]";
      }
    }
    m_log.Record("report " + text + " at " + std::to_string(reportTime));
    m_report = report;
  }
  void SetRun(const TRefPtr<TReportRun>& run) override {
    m_log.Record("run '" + run->GetName().Str() + "'" + (run->IsExport() ? " export" : ""));
    m_run = run;
  }

 protected:
  void Run() override {
    m_log.Record("start");
    while (m_hold.load() && m_run->IsRunning() && m_core.IsRunning()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_log.Record(m_run->IsRunning() ? "finished" : "cancelled");
    m_core.GetReportRuns().GetRunList().Remove(m_run->GetName());
    m_log.Record("done");
  }

 private:
  TRecorded m_log;
  TTavrixCore& m_core;
  const std::atomic<bool>& m_hold;
  TRefPtr<TReport> m_report;
  TRefPtr<TReportRun> m_run;
};

}  // namespace

std::unique_ptr<ISetupGuide> TRecordingCoreFactory::CreateSetupGuide(TTavrixCore&) {
  return std::make_unique<TFakeSetupGuide>(m_recorder);
}
std::unique_ptr<IStatisticsDatabase> TRecordingCoreFactory::CreateStatisticsDatabase(
    TTavrixCore& core) {
  if (makeStatisticsDatabase) return makeStatisticsDatabase(core);
  return MakeStatisticsDatabase();
}
std::unique_ptr<IStatisticsDatabase> TRecordingCoreFactory::MakeStatisticsDatabase() {
  return std::make_unique<TFakeStatisticsDatabase>(m_recorder, statisticsOpenThrows,
                                                   statisticsLocksBusy, statisticsReadResult);
}
std::unique_ptr<ITipList> TRecordingCoreFactory::CreateTipList(TTavrixCore&) {
  return std::make_unique<TFakeTipList>(m_recorder);
}
std::unique_ptr<IScheduler> TRecordingCoreFactory::CreateScheduler(TTavrixCore& core) {
  if (makeScheduler) return makeScheduler(core);
  return std::make_unique<TFakeScheduler>(m_recorder, scheduledEvents, operatorsOnDuty);
}
std::unique_ptr<IXmlCommandPort> TRecordingCoreFactory::CreateXmlCommandPort(TTavrixCore&) {
  return std::make_unique<TFakeXmlCommandPort>(m_recorder, xmlPortCreateSucceeds,
                                               xmlPortListenSucceeds);
}
std::unique_ptr<IMibTree> TRecordingCoreFactory::CreateMibTree(TTavrixCore&) {
  return std::make_unique<TFakeMibTree>(m_recorder);
}
std::unique_ptr<IBitmapFont> TRecordingCoreFactory::CreateBitmapFont(TTavrixCore&) {
  return std::make_unique<TFakeBitmapFont>(m_recorder);
}
std::unique_ptr<ITaskManager> TRecordingCoreFactory::CreateTaskManager(TTavrixCore&) {
  return std::make_unique<TFakeTaskManager>(m_recorder);
}
std::unique_ptr<ISnmpManager> TRecordingCoreFactory::CreateSnmpManager(TTavrixCore&) {
  return std::make_unique<TFakeSnmpManager>(m_recorder, snmpStartSucceeds);
}
std::unique_ptr<IPerfDataReader> TRecordingCoreFactory::CreatePerfDataReader(TTavrixCore&) {
  return std::make_unique<TFakePerfDataReader>(m_recorder);
}
std::unique_ptr<IUserModule> TRecordingCoreFactory::CreateUserModule(TTavrixCore&) {
  return std::make_unique<TFakeModule<IUserModule>>(m_recorder, "user module");
}
std::unique_ptr<IOperatorModule> TRecordingCoreFactory::CreateOperatorModule(TTavrixCore& core) {
  if (makeOperatorModule) return makeOperatorModule(core);
  return std::make_unique<TFakeOperatorModule>(*this);
}
std::unique_ptr<IObjectModule> TRecordingCoreFactory::CreateObjectModule(TTavrixCore& core) {
  if (makeObjectModule) return makeObjectModule(core);
  return std::make_unique<TFakeObjectModule>(*this);
}
std::unique_ptr<ISettingsModule> TRecordingCoreFactory::CreateSettingsModule(TTavrixCore&) {
  return std::make_unique<TFakeSettingsModule>(*this);
}
std::unique_ptr<IReportModule> TRecordingCoreFactory::CreateReportModule(TTavrixCore&) {
  return std::make_unique<TFakeReportModule>(*this);
}
std::unique_ptr<IActionThread> TRecordingCoreFactory::CreateActionThread(TTavrixCore& core) {
  if (makeActionThread) return makeActionThread(core);
  return std::make_unique<TFakeActionThread>(m_recorder, "action thread", core, holdThreads,
                                             actionQueueAccepts);
}
std::unique_ptr<IStatisticsThread> TRecordingCoreFactory::CreateStatisticsThread(
    TTavrixCore& core) {
  return std::make_unique<TFakeStatisticsThread>(m_recorder, "statistics thread", core,
                                                 holdThreads);
}
void TRecordingCoreFactory::EnumerateComPorts(TPtrArray<uint32_t>& ports,
                                              const TInitSettings&) {
  m_recorder.Record("com ports: enumerate");
  for (uint32_t port : comPorts) ports.Add(port);
}
std::unique_ptr<IEventLogDestination> TRecordingCoreFactory::CreateEventLog(TTavrixCore& core) {
  return makeEventLog ? makeEventLog(core) : TCoreFactory::CreateEventLog(core);
}
std::unique_ptr<IOdbcLogDestination> TRecordingCoreFactory::CreateOdbcLog(TTavrixCore& core) {
  return makeOdbcLog ? makeOdbcLog(core) : TCoreFactory::CreateOdbcLog(core);
}
std::unique_ptr<ISyslogServer> TRecordingCoreFactory::CreateSyslogServer(TTavrixCore&) {
  return std::make_unique<TFakeSyslogServer>(*this);
}
std::unique_ptr<IHttpServer> TRecordingCoreFactory::CreateHttpServer(TTavrixCore&) {
  return std::make_unique<TFakeHttpServer>(*this);
}
std::unique_ptr<IGraphRenderer> TRecordingCoreFactory::CreateGraphRenderer() {
  if (graphRendererMissing) return nullptr;
  return std::make_unique<TRecordingGraphRenderer>(m_recorder);
}

std::unique_ptr<IReportThread> TRecordingCoreFactory::CreateReportThread(TTavrixCore& core) {
  if (reportThreadMissing) return nullptr;
  if (makeReportThread) return makeReportThread(core);
  return std::make_unique<TFakeReportThread>(*this, core);
}
std::unique_ptr<ITelnetSession> TRecordingCoreFactory::CreateTelnetSession() {
  if (telnetSessionMissing) return nullptr;
  return std::make_unique<TFakeTelnetSession>(m_recorder, telnetCode, telnetOutput);
}

}  // namespace ov
