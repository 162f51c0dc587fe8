// TSettingsFile: settings.kvd. The start-up load with its fall-backs, the delayed save, the
// copies to settings.bak and the dated backups in kvdbackup/.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/TAgentDueTimes.h"
#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixLogODBC.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTavrixSyslogClient.h"
#include "foundation/CaughtException.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TFileKey.h"
#include "foundation/TRefPtr.h"

namespace ov {

namespace {

// Language texts: reading a settings file failed part-way (127), an unexpected error ended
// the load (128), writing failed with a file error (130) or another error (131).
constexpr uint32_t kReadErrorText = 127;
constexpr uint32_t kLoadErrorText = 128;
constexpr uint32_t kWriteErrorText = 130;
constexpr uint32_t kWriteSystemErrorText = 131;
constexpr const char* kSettingsVersion = "2.1";
constexpr const char* kOldSettingsName = "tavrixdb.kvd";
constexpr const char* kOldBackupName = "tavrixdb.bak";
constexpr const char* kAdministratorFileName = "jelm.dat";
// Group id of the save's messages: every operator group sees them.
constexpr uint32_t kAllGroups = static_cast<uint32_t>(-1);
constexpr mode_t kSettingsMode = 0600;
// What one agent adds to the settings file, with its share of its object's entries: a plain
// agent in objects of ten writes some 22 entries and 270 bytes of data. Agents with settings
// of their own or statistics parameters write more.
constexpr uint64_t kSettingsEntriesPerAgent = 23;
constexpr uint64_t kSettingsBytesPerAgent = 288;

// Every list the settings file holds, each as a reader: what the save and the locked copy
// take.
TListLocks SettingsListReaders(TListLocks::TSet& set) {
  return TListLocks(set, {{TListLocks::kOperators, TListLocks::kRead},
                          {TListLocks::kOperatorGroups, TListLocks::kRead},
                          {TListLocks::kActionLists, TListLocks::kRead},
                          {TListLocks::kObjects, TListLocks::kRead},
                          {TListLocks::kScheduler, TListLocks::kRead},
                          {TListLocks::kReports, TListLocks::kRead}});
}

// A language text holds up to two "%s" for the caller's texts. The text comes from a file, so
// it is never used as a format: a stray conversion in it cannot read missing arguments.
TString FillText(std::string_view text, const TString& first, const TString& second) {
  std::string result;
  int placed = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '%') {
        result += '%';
        ++i;
        continue;
      }
      if (text[i + 1] == 's' && placed < 2) {
        result += (placed == 0 ? first : second).Str();
        ++placed;
        ++i;
        continue;
      }
    }
    result += text[i];
  }
  return TString(std::move(result));
}

TString ErrnoText() { return TString(std::strerror(errno)); }

TString LocalDate(int64_t time, const char* format) {
  const std::time_t stamp = static_cast<std::time_t>(time);
  std::tm local{};
  ::localtime_r(&stamp, &local);
  char buffer[64];
  const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return TString(std::string(buffer, length));
}

}  // namespace

// One scalar of the settings file: its key, its stored type and how it reaches its member.
struct TSettingsFile::TSettingsScalar {
  enum class Kind { kText, kLong, kByte };
  struct Value {
    TString text;
    uint32_t number = 0;
  };
  const char* key;
  Kind kind;
  std::function<Value()> get;
  // loading: the value was read from a file and gets the load's fix-ups; otherwise it is put
  // back as it was.
  std::function<void(const Value&, bool loading)> set;
};

// What one walk of a settings file collected besides the scalars (which it writes into the
// members directly): the records, kept apart until the walk is known to be whole or chosen.
struct TSettingsFile::TSettingsLoad {
  // The walked file, kept open for the other subsystems' blocks when it is the one chosen.
  std::unique_ptr<TDataFile> file;
  TString version;
  TPtrArray<TRefPtr<TOperator>> operators;
  TPtrArray<TRefPtr<TOperatorGroup>> operatorGroups;
  TPtrArray<TRefPtr<TReportTemplate>> reportTemplates;
  TPtrArray<TRefPtr<TReport>> reports;
  TPtrArray<TRefPtr<TAlarmActionList>> actionLists;
  TPtrArray<TRefPtr<TDependencyTree>> dependencyTrees;
  TPtrArray<TRefPtr<TNetwork>> networks;
  TPtrArray<TRefPtr<TTavrixObject>> objects;

  // An object and its agents hold each other: objects of a walk that the manager did not take
  // (a rejected file) let their agents go, or neither would ever be freed.
  ~TSettingsLoad() {
    for (const TRefPtr<TTavrixObject>& object : objects) object->RemoveAllAgents();
  }
};

namespace {

using Scalar = TSettingsFile::TSettingsScalar;

// A text that gets its read value fixed up (trimmed, or a default in place of an empty one),
// reached through its accessors.
Scalar FixedText(const char* key, std::function<TString()> get,
                 std::function<void(const TString&)> set, bool trim, const char* emptyDefault) {
  return {key, Scalar::Kind::kText, [get = std::move(get)] { return Scalar::Value{get(), 0}; },
          [set = std::move(set), trim, emptyDefault](const Scalar::Value& v, bool loading) {
            TString text = v.text;
            if (loading) {
              if (trim) text.Trim();
              if (text.IsEmpty() && emptyDefault != nullptr) text = emptyDefault;
            }
            set(text);
          }};
}

template <class T>
Scalar Long(const char* key, T& member) {
  return {key, Scalar::Kind::kLong,
          [&member] { return Scalar::Value{TString(), static_cast<uint32_t>(member)}; },
          [&member](const Scalar::Value& v, bool) {
            // Stored times are unsigned 32-bit seconds; ids keep their sign (-1 = none).
            if constexpr (std::is_signed_v<T> && sizeof(T) == 4) {
              member = static_cast<T>(static_cast<int32_t>(v.number));
            } else {
              member = static_cast<T>(v.number);
            }
          }};
}

// A number reached through its accessors.
Scalar LongThrough(const char* key, std::function<uint32_t()> get,
                   std::function<void(uint32_t)> set) {
  return {key, Scalar::Kind::kLong,
          [get = std::move(get)] { return Scalar::Value{TString(), get()}; },
          [set = std::move(set)](const Scalar::Value& v, bool) { set(v.number); }};
}

// A time of the file's 32-bit seconds reached through its accessors.
Scalar TimeThrough(const char* key, std::function<int64_t()> get,
                   std::function<void(int64_t)> set) {
  return LongThrough(
      key, [get = std::move(get)] { return static_cast<uint32_t>(get()); },
      [set = std::move(set)](uint32_t seconds) { set(static_cast<int64_t>(seconds)); });
}

Scalar Byte(const char* key, std::function<bool()> get, std::function<void(bool)> set) {
  return {key, Scalar::Kind::kByte,
          [get = std::move(get)] { return Scalar::Value{TString(), get() ? 1u : 0u}; },
          [set = std::move(set)](const Scalar::Value& v, bool) { set(v.number != 0); }};
}

void ReadScalar(const Scalar& scalar, TFile& file) {
  Scalar::Value value;
  switch (scalar.kind) {
    case Scalar::Kind::kText:
      file.ReadString(&value.text);
      break;
    case Scalar::Kind::kLong:
      file.ReadLong(&value.number);
      break;
    case Scalar::Kind::kByte: {
      uint8_t byte = 0;
      file.ReadByte(&byte);
      value.number = byte;
      break;
    }
  }
  scalar.set(value, true);
}

void WriteScalar(const Scalar& scalar, TDataFile& data) {
  data.BeginEntry(scalar.key);
  const Scalar::Value value = scalar.get();
  TFile& file = *data.GetFile();
  switch (scalar.kind) {
    case Scalar::Kind::kText:
      file.WriteString(value.text);
      break;
    case Scalar::Kind::kLong:
      file.WriteLong(&value.number);
      break;
    case Scalar::Kind::kByte: {
      const uint8_t byte = value.number != 0 ? 1 : 0;
      file.WriteByte(&byte);
      break;
    }
  }
  data.EndEntry(0, 0);
}

// The scalars written before the record blocks (TAVRIX_VERSION aside) end with this key.
constexpr const char* kLastLeadingScalar = "TAVRIX_SPT";

// Reads a record block into a new record and only then adds it, so a record whose block breaks
// is dropped.
template <class Record>
void LoadRecordInto(TDataFile& data, TPtrArray<TRefPtr<Record>>& records) {
  TRefPtr<Record> record = MakeRef<Record>();
  record->Load(data);
  records.Add(record);
}

}  // namespace

std::vector<TSettingsFile::TSettingsScalar> TSettingsFile::SettingsScalars() {
  // In the order of the file; the reader matches by name.
  std::vector<TSettingsScalar> s;
  s.reserve(68);
  TProgramSettings& p = m_parts.programSettings;
  s.push_back(FixedText(
      "DEF_PROXYA", [&p] { return p.GetProxyAddress(); },
      [&p](const TString& text) { p.SetProxyAddress(text); }, false, nullptr));
  s.push_back(LongThrough(
      "DEF_PROXYP", [&p] { return p.GetProxyPort(); },
      [&p](uint32_t port) { p.SetProxyPort(port); }));
  s.push_back(Byte(
      "ODBC_LOG", [this] { return m_parts.log.GetLog().IsOdbcLogOn(); },
      [this](bool on) { m_parts.log.GetLog().SetOdbcLogOn(on); }));
  s.push_back(Byte(
      "FILE_LOG", [this] { return m_parts.log.GetLog().IsFileLogOn(); },
      [this](bool on) { m_parts.log.GetLog().SetFileLogOn(on); }));
  s.push_back(Byte(
      "EVENT_LOG", [this] { return m_parts.log.GetLog().IsEventLogOn(); },
      [this](bool on) { m_parts.log.GetLog().SetEventLogOn(on); }));
  s.push_back(Byte(
      "SYS_LOG", [this] { return m_parts.log.GetLog().IsSysLogOn(); },
      [this](bool on) { m_parts.log.GetLog().SetSysLogOn(on); }));
  s.push_back(LongThrough(
      "TAVRIX_LIST_DEF", [this] { return m_parts.model->GetActionListStore().GetDefaultActionListId(); },
      [this](uint32_t id) { m_parts.model->GetActionListStore().SetDefaultActionListId(id); }));
  // Read and written as the signed id it is (-1 = none), through the store.
  s.push_back(LongThrough(
      "NW_DEF_ID", [this] { return m_parts.model->GetObjectStore().GetDefaultNetworkId(); },
      [this](uint32_t id) { m_parts.model->GetObjectStore().SetDefaultNetworkId(id); }));
  s.push_back(LongThrough(
      "REPORTT_DID", [this] { return m_parts.model->GetReportStore().GetDefaultReportTemplateId(); },
      [this](uint32_t id) { m_parts.model->GetReportStore().SetDefaultReportTemplateId(id); }));
  s.push_back(LongThrough(
      "TAVRIX_OP_DEF", [this] { return m_parts.model->GetOperatorStore().GetDefaultOperatorGroupId(); },
      [this](uint32_t id) { m_parts.model->GetOperatorStore().SetDefaultOperatorGroupId(id); }));
  s.push_back(FixedText(
      "MISC_ERROR_F", [&p] { return p.GetAlarmText(); },
      [&p](const TString& text) { p.SetAlarmText(text); }, true,
      TProgramSettings::kDefaultAlarmText));
  s.push_back(FixedText(
      "MISC_RESTART_F", [&p] { return p.GetRestartText(); },
      [&p](const TString& text) { p.SetRestartText(text); }, true,
      TProgramSettings::kDefaultRestartText));
  s.push_back(FixedText(
      "MISC_ACK_F", [&p] { return p.GetAcknowledgeText(); },
      [&p](const TString& text) { p.SetAcknowledgeText(text); }, true,
      TProgramSettings::kDefaultAcknowledgeText));
  s.push_back(FixedText(
      "MISC_ERROR_HF", [&p] { return p.GetAlarmSubject(); },
      [&p](const TString& text) { p.SetAlarmSubject(text); }, true,
      TProgramSettings::kDefaultAlarmSubject));
  s.push_back(FixedText(
      "MISC_RESTART_HF", [&p] { return p.GetRestartSubject(); },
      [&p](const TString& text) { p.SetRestartSubject(text); }, true,
      TProgramSettings::kDefaultRestartSubject));
  s.push_back(FixedText(
      "MISC_ACK_HF", [&p] { return p.GetAcknowledgeSubject(); },
      [&p](const TString& text) { p.SetAcknowledgeSubject(text); }, true,
      TProgramSettings::kDefaultAcknowledgeSubject));
  // The web server's connection threads read these two while a save or a load runs: they go
  // through their accessors, under the web settings' mutex.
  s.push_back(FixedText(
      "MISC_LOGINTXT", [&p] { return p.GetLoginText(); },
      [&p](const TString& text) { p.SetLoginText(text); }, true, nullptr));
  // Telnet sessions read these four from test threads: through their accessors.
  s.push_back(FixedText(
      "MISC_TNETLP", [&p] { return p.GetTelnetLoginPrompts(); },
      [&p](const TString& text) { p.SetTelnetLoginPrompts(text); }, false, "login"));
  s.push_back(FixedText(
      "MISC_TNETPP", [&p] { return p.GetTelnetPasswordPrompts(); },
      [&p](const TString& text) { p.SetTelnetPasswordPrompts(text); }, false, "password"));
  s.push_back(FixedText(
      "MISC_TNETCP", [&p] { return p.GetTelnetCommandPrompts(); },
      [&p](const TString& text) { p.SetTelnetCommandPrompts(text); }, false, ">,$"));
  s.push_back(FixedText(
      "MISC_TNETES", [&p] { return p.GetTelnetExitCommands(); },
      [&p](const TString& text) { p.SetTelnetExitCommands(text); }, false, "exit,quit"));
  s.push_back(TimeThrough(
      "MISC_BKLAST", [&p] { return p.GetLastBackup(); },
      [&p](int64_t time) { p.SetLastBackup(time); }));
  s.push_back(Byte(
      "MISC_BKUSE", [&p] { return p.AreBackupsOn(); }, [&p](bool on) { p.SetBackupsOn(on); }));
  s.push_back(LongThrough(
      "MISC_BKINTVL", [&p] { return p.GetBackupInterval(); },
      [&p](uint32_t hours) { p.SetBackupInterval(hours); }));
  s.push_back(LongThrough(
      "SRVTL_PORT", [&p] { return p.GetTelnetServerPort(); },
      [&p](uint32_t port) { p.SetTelnetServerPort(port); }));
  s.push_back(LongThrough(
      "SRVXML_PORT", [&p] { return p.GetXmlCommandPortNumber(); },
      [&p](uint32_t port) { p.SetXmlCommandPortNumber(port); }));
  s.push_back(Byte(
      "SRVXML_FLAG", [&p] { return p.IsXmlCommandPortOn(); },
      [&p](bool on) { p.SetXmlCommandPortOn(on); }));
  s.push_back(LongThrough(
      "SRVSMTP_PORT", [&p] { return p.GetSmtpServerPort(); },
      [&p](uint32_t port) { p.SetSmtpServerPort(port); }));
  s.push_back(Byte(
      "SRVSYSLOG_FL", [&p] { return p.IsSyslogServerOn(); },
      [&p](bool on) { p.SetSyslogServerOn(on); }));
  s.push_back(LongThrough(
      "SRVSYSLOG_PR", [&p] { return p.GetSyslogServerPort(); },
      [&p](uint32_t port) { p.SetSyslogServerPort(port); }));
  s.push_back(LongThrough(
      "SRVSYSLOG_TTL", [&p] { return p.GetSyslogServerTimeToLive(); },
      [&p](uint32_t seconds) { p.SetSyslogServerTimeToLive(seconds); }));
  s.push_back(FixedText(
      "TAVRIX_SPN", [&p] { return p.GetServiceProviderName(); },
      [&p](const TString& text) { p.SetServiceProviderName(text); }, false, nullptr));
  s.push_back(FixedText(
      "TAVRIX_SPP", [&p] { return p.GetServiceProviderContact(); },
      [&p](const TString& text) { p.SetServiceProviderContact(text); }, false, nullptr));
  s.push_back(TimeThrough(
      kLastLeadingScalar, [&p] { return p.GetLastServiceProviderReport(); },
      [&p](int64_t time) { p.SetLastServiceProviderReport(time); }));
  s.push_back(Byte(
      "MISC_STATSAVE", [&p] { return p.IsStatisticsSaveOn(); },
      [&p](bool on) { p.SetStatisticsSaveOn(on); }));
  s.push_back(FixedText(
      "MISC_IPFILTER", [&p] { return p.GetIpFilter(); },
      [&p](const TString& text) { p.SetIpFilter(text); }, false, nullptr));
  s.push_back(LongThrough(
      "MISC_HTTPREFR", [&p] { return p.GetPageRefreshDelay(); },
      [&p](uint32_t seconds) { p.SetPageRefreshDelay(seconds); }));
  // The action thread and the job builders read the action settings while a save or a load
  // runs: through their accessors.
  s.push_back(FixedText(
      "MISC_GSMPORTS", [&p] { return p.GetGsmPort(); },
      [&p](const TString& text) { p.SetGsmPort(text); }, false, nullptr));
  s.push_back(FixedText(
      "MISC_GSMPIN", [&p] { return p.GetGsmPin(); },
      [&p](const TString& text) { p.SetGsmPin(text); }, false, nullptr));
  s.push_back(LongThrough(
      "MISC_TI_DEF", [&p] { return p.GetDefaultTestInterval(); },
      [&p](uint32_t seconds) { p.SetDefaultTestInterval(seconds); }));
  s.push_back(LongThrough(
      "MISC_AD_DEF", [&p] { return p.GetDefaultAlarmDelay(); },
      [&p](uint32_t seconds) { p.SetDefaultAlarmDelay(seconds); }));
  s.push_back(LongThrough(
      "MISC_AG_DEF", [&p] { return p.GetDefaultAlarmGeneration(); },
      [&p](uint32_t count) { p.SetDefaultAlarmGeneration(count); }));
  s.push_back(FixedText(
      "MISC_SMTP_DEF", [&p] { return p.GetPrimarySmtpServer(); },
      [&p](const TString& text) { p.SetPrimarySmtpServer(text); }, false, nullptr));
  s.push_back(FixedText(
      "MISC_SMTP_2", [&p] { return p.GetSecondarySmtpServer(); },
      [&p](const TString& text) { p.SetSecondarySmtpServer(text); }, false, nullptr));
  s.push_back(FixedText(
      "MISC_MAIL_RET", [&p] { return p.GetMailReturnAddress(); },
      [&p](const TString& text) { p.SetMailReturnAddress(text); }, false, nullptr));
  s.push_back(LongThrough(
      "PG_METHOD", [&p] { return p.GetPageGateMethod(); },
      [&p](uint32_t method) { p.SetPageGateMethod(method); }));
  s.push_back(FixedText(
      "PG_POLLDIR", [&p] { return p.GetPageGatePollDirectory(); },
      [&p](const TString& text) { p.SetPageGatePollDirectory(text); }, false, nullptr));
  s.push_back(FixedText(
      "PG_HOST", [&p] { return p.GetPageGateHost(); },
      [&p](const TString& text) { p.SetPageGateHost(text); }, false, nullptr));
  s.push_back(Byte(
      "TAVRIX_TFL", [this] { return m_parts.core.IsTestingDisabled(); },
      [this](bool on) { m_parts.core.SetTestingDisabled(on); }));
  s.push_back(Byte(
      "TAVRIX_AFL", [this] { return m_parts.core.AreActionsDisabled(); },
      [this](bool on) { m_parts.core.SetActionsDisabled(on); }));
  s.push_back(Byte(
      "TAVRIX_SFL", [this] { return m_parts.core.IsStatisticsDisabled(); },
      [this](bool on) { m_parts.core.SetStatisticsDisabled(on); }));
  // The XML command port reads these two when it opens: through their accessors.
  s.push_back(FixedText(
      "SRVXML_KEY", [&p] { return p.GetXmlCommandPortKey(); },
      [&p](const TString& text) { p.SetXmlCommandPortKey(text); }, true, nullptr));
  s.push_back(FixedText(
      "SRVXML_HOSTS", [&p] { return p.GetXmlCommandPortHosts(); },
      [&p](const TString& text) { p.SetXmlCommandPortHosts(text); }, true, nullptr));
  return s;
}

void TSettingsFile::LogLanguageText(uint32_t number, const TString& first, const TString& second) {
  m_parts.core.LogSystemMessage(FillText(m_parts.core.GetLanguageString(number), first, second),
                                kAllGroups);
}

// ---- Load ----

TSettingsFile::TLoadOutcome TSettingsFile::WalkSettings(const TString& path, TSettingsLoad& load,
                                                        TString& error) {
  load.file = std::make_unique<TDataFile>(m_parts.initSettings.GetFileKey());
  TDataFile& data = *load.file;
  try {
    data.Open(path);
  } catch (const TException& e) {
    error = e.GetText();
    load.file.reset();
    return TLoadOutcome::kNotOpened;
  }
  std::vector<TSettingsScalar> scalars = SettingsScalars();
  try {
    for (TString name = data.GetNext(); !name.IsEmpty(); name = data.GetNext()) {
      if (name == "TAVRIX_VERSION") {
        data.GetFile()->ReadString(&load.version);
        continue;
      }
      for (const TSettingsScalar& scalar : scalars) {
        if (name == scalar.key) {
          ReadScalar(scalar, *data.GetFile());
          break;
        }
      }
      // The records. A group is kept as far as its block was read (it joins before reading);
      // any other record whose block breaks is dropped. The blocks of the other subsystems
      // are read by ReadComponentBlocks once this file is chosen.
      if (name == "TAVRIX_OPERATOR") {
        TRefPtr<TOperator> op(new TOperator());
        op->LoadSettings(data);
        load.operators.Add(op);
      } else if (name == "TAVRIX_OP_GR") {
        TRefPtr<TOperatorGroup> group(new TOperatorGroup());
        load.operatorGroups.Add(group);
        group->LoadSettings(data);
      } else if (name == TReportTemplate::kBlockName) {
        LoadRecordInto(data, load.reportTemplates);
      } else if (name == TReport::kBlockName) {
        LoadRecordInto(data, load.reports);
      } else if (name == TAlarmActionList::kBlockName) {
        LoadRecordInto(data, load.actionLists);
      } else if (name == TDependencyTree::kBlockKey) {
        // Kept as far as its block was read, like a group.
        TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
        load.dependencyTrees.Add(tree);
        tree->Load(data);
      } else if (name == "TAVRIX_NETWORK") {
        TRefPtr<TNetwork> network(new TNetwork());
        network->LoadSettings(data);
        load.networks.Add(network);
      } else if (name == "TAVRIX_OBJECT") {
        TRefPtr<TTavrixObject> object(new TTavrixObject(&m_parts.core));
        try {
          object->LoadSettings(data);
        } catch (...) {
          object->RemoveAllAgents();
          throw;
        }
        load.objects.Add(object);
      }
    }
  } catch (const TException& e) {
    error = e.GetText();
    return TLoadOutcome::kPartial;
  }
  return TLoadOutcome::kWhole;
}

void TSettingsFile::ReadComponentBlocks(TDataFile& data, const TString& path) {
  // Only for the file the start chose; these parts cannot be reset, so they read one file
  // only. A break here ends their blocks where it happened.
  m_keptSchedulerBlocks.clear();
  m_keptOdbcLogBlocks.clear();
  m_keptSyslogBlocks.clear();
  m_keptTaskManagerBlocks.clear();
  std::vector<TString> keptNames;
  const auto keep = [&](std::vector<TDataFileBlock>& kept, const TString& name) {
    kept.push_back(TDataFileBlock::Read(data, name));
    if (std::find(keptNames.begin(), keptNames.end(), name) == keptNames.end()) {
      keptNames.push_back(name);
    }
  };
  try {
    data.Rewind();
    for (TString name = data.GetNext(); !name.IsEmpty(); name = data.GetNext()) {
      if (name == "SCHED_START" || name == "EVENT_START" || name == "MAINT_START") {
        if (!m_parts.scheduler) {
          keep(m_keptSchedulerBlocks, name);
        } else if (name == "SCHED_START") {
          m_parts.scheduler->LoadSchedule(data);
        } else if (name == "EVENT_START") {
          m_parts.scheduler->LoadEvent(data);
        } else {
          m_parts.scheduler->LoadMaintenance(data);
        }
      } else if (name == "TAVRIX_LOGODBC") {
        if (IOdbcLogDestination* odbcLog = m_parts.log.GetOdbcLogDestination()) {
          odbcLog->LoadSettings(data);
        } else {
          keep(m_keptOdbcLogBlocks, name);
        }
      } else if (name == "SYSLOG_CLIENT") {
        if (ISyslogDestination* syslogClient = m_parts.log.GetSyslogDestination()) {
          syslogClient->LoadSettings(data);
        } else {
          keep(m_keptSyslogBlocks, name);
        }
      } else if (name == "S_TASKMGR") {
        if (m_parts.taskManager) {
          m_parts.taskManager->Load(data);
        } else {
          keep(m_keptTaskManagerBlocks, name);
        }
      }
    }
  } catch (const TException& e) {
    m_settingsLoadedWhole = false;
    m_keepDamagedSettings = true;
    LogLanguageText(kReadErrorText, path, e.GetText());
  }
  if (!keptNames.empty()) {
    TString names;
    for (const TString& name : keptNames) {
      if (!names.IsEmpty()) names += ", ";
      names += name;
    }
    m_parts.core.LogSystemMessage(
        TString::Formatted("Settings blocks kept unchanged, their part is not running: %s",
                           names.CStr()),
        0);
  }
}

void TSettingsFile::CommitLoadedRecords(TSettingsLoad& load) {
  m_settingsVersion = load.version;
  for (const TRefPtr<TOperator>& op : load.operators) {
    m_parts.model->GetOperatorStore().AddLoadedOperator(op.Get());
  }
  for (const TRefPtr<TOperatorGroup>& group : load.operatorGroups) {
    m_parts.model->GetOperatorStore().AddLoadedOperatorGroup(group.Get());
  }
  // The stored default ids (TAVRIX_LIST_DEF, REPORTT_DID) stay as read.
  for (const TRefPtr<TReportTemplate>& reportTemplate : load.reportTemplates) {
    m_parts.model->GetReportStore().AddLoadedReportTemplate(reportTemplate);
  }
  for (const TRefPtr<TReport>& report : load.reports) m_parts.model->GetReportStore().AddReport(report, false);
  for (const TRefPtr<TAlarmActionList>& list : load.actionLists) {
    m_parts.model->GetActionListStore().AddLoadedActionList(list);
  }
  for (const TRefPtr<TDependencyTree>& tree : load.dependencyTrees) {
    m_parts.model->GetDependencyTreeStore().AddDependencyTree(tree.Get());
  }
  for (const TRefPtr<TNetwork>& network : load.networks) {
    m_parts.model->GetObjectStore().AddLoadedNetwork(network.Get());
  }
  for (const TRefPtr<TTavrixObject>& object : load.objects) {
    m_parts.model->GetObjectStore().AddLoadedObject(object.Get());
  }
  // The manager holds the objects now.
  load.objects.DeleteData();
}

bool TSettingsFile::Load(bool& loaded) {
  platform::FileSystem& fileSystem = m_parts.factory.GetFileSystem();
  const TString settingsPath = m_parts.core.MakeRootPath(kSettingsFileName);
  const TString backupPath = m_parts.core.MakeRootPath(kSettingsBackupName);

  // 1. Older names move to the new ones, never over an existing file.
  for (const auto& [oldName, newName] : {std::pair{kOldSettingsName, kSettingsFileName},
                                         std::pair{kOldBackupName, kSettingsBackupName}}) {
    const TString oldPath = m_parts.core.MakeRootPath(oldName);
    const TString newPath = m_parts.core.MakeRootPath(newName);
    if (fileSystem.Exists(oldPath.Str()) && !fileSystem.Exists(newPath.Str())) {
      (void)fileSystem.Rename(oldPath.Str(), newPath.Str());
    }
  }

  // 2. The chart font, by its bare name (the current directory is the root folder).
  if (m_parts.bitmapFont) {
    try {
      m_parts.bitmapFont->Load("font.kfv");
    } catch (...) {
      m_parts.log.LogCaughtException("loading font.kfv");
      m_parts.core.LogSystemMessage("Failed to load font file font.kfv", 0);
    }
  }

  // 3-5. settings.kvd; when it does not open or breaks part-way, settings.bak when that loads
  // whole; else the part of settings.kvd read before the break (or of settings.bak when
  // settings.kvd did not open at all). Scalars read from a rejected file are put back.
  try {
    std::vector<TSettingsScalar> scalars = SettingsScalars();
    std::vector<TSettingsScalar::Value> defaults;
    for (const TSettingsScalar& scalar : scalars) defaults.push_back(scalar.get());
    const auto restore = [&](const std::vector<TSettingsScalar::Value>& values) {
      for (size_t i = 0; i < scalars.size(); ++i) scalars[i].set(values[i], false);
    };
    const auto restoreDefaults = [&] { restore(defaults); };

    const bool settingsExists = fileSystem.Exists(settingsPath.Str());
    TSettingsLoad fromSettings;
    TString settingsError;
    const TLoadOutcome settingsOutcome = WalkSettings(settingsPath, fromSettings, settingsError);
    TString chosen;
    TSettingsLoad* chosenLoad = nullptr;
    TSettingsLoad fromBackup;
    if (settingsOutcome == TLoadOutcome::kWhole) {
      chosen = settingsPath;
      chosenLoad = &fromSettings;
    } else {
      // A missing settings.kvd is no damage; one that is there and cannot be read whole is.
      m_settingsLoadedWhole = !settingsExists;
      if (settingsExists) {
        m_keepDamagedSettings = true;
        LogLanguageText(kReadErrorText, settingsPath, settingsError);
      }
      std::vector<TSettingsScalar::Value> partial;
      for (const TSettingsScalar& scalar : scalars) partial.push_back(scalar.get());
      restoreDefaults();
      TString backupError;
      const TLoadOutcome backupOutcome = WalkSettings(backupPath, fromBackup, backupError);
      if (backupOutcome == TLoadOutcome::kWhole) {
        chosen = backupPath;
        chosenLoad = &fromBackup;
        if (settingsExists) {
          m_parts.core.LogSystemMessage(
              TString::Formatted("Settings read from the backup file %s", backupPath.CStr()), 0);
        }
      } else {
        if (backupOutcome == TLoadOutcome::kPartial) {
          m_settingsLoadedWhole = false;
          LogLanguageText(kReadErrorText, backupPath, backupError);
        }
        if (settingsOutcome == TLoadOutcome::kPartial) {
          restore(partial);
          chosen = settingsPath;
          chosenLoad = &fromSettings;
        } else if (backupOutcome == TLoadOutcome::kPartial) {
          chosen = backupPath;
          chosenLoad = &fromBackup;
        } else {
          restoreDefaults();
          loaded = false;
        }
      }
    }
    if (chosenLoad != nullptr) {
      m_settingsDataHint = chosenLoad->file->GetDataBytes();
      m_settingsEntryHint = chosenLoad->file->GetEntryCount();
      CommitLoadedRecords(*chosenLoad);
      ReadComponentBlocks(*chosenLoad->file, chosen);
    }
  } catch (const std::exception& e) {
    LogLanguageText(kLoadErrorText, settingsPath, TString(e.what()));
    m_parts.log.GetLog().Flush(true);
    return false;
  } catch (...) {
    m_parts.log.LogCaughtException("loading the settings");
    LogLanguageText(kLoadErrorText, settingsPath, ErrnoText());
    m_parts.log.GetLog().Flush(true);
    return false;
  }
  return true;
}

// ---- Save ----

void TSettingsFile::Flush() {
  m_settingsChangeCount.fetch_add(1);
  m_lastSettingsChange.store(m_parts.core.NowSeconds() - 2 * kSettingsSaveDelay);
  m_settingsChanged.store(true);
}

void TSettingsFile::SaveIfDue() {
  if (!m_settingsChanged.load() || !m_parts.core.IsRunning()) return;
  if (m_parts.core.NowSeconds() - m_lastSettingsChange.load() > kSettingsSaveDelay) Save(true);
}

void TSettingsFile::BackupIfDue() {
  if (!m_parts.programSettings.AreBackupsOn() || !m_parts.core.IsRunning()) return;
  const int64_t hours =
      (m_parts.core.NowSeconds() - m_parts.programSettings.GetLastBackup()) / 3600;
  // A last backup an hour or more ahead (a clock set back) must not stop the backups: one is
  // made at once, which also stamps the time anew.
  if (hours < 0 || hours > static_cast<int64_t>(m_parts.programSettings.GetBackupInterval())) {
    CopyTo(m_parts.core.MakeRootPath(kSettingsBackupName), true, true);
  }
}

void TSettingsFile::SaveAtStop() {
  // The web server, the tick and the servers have stopped; a change made in the last
  // interval before the stop would be lost without this write.
  if (m_settingsChanged.load()) Save(true);
}

void TSettingsFile::WriteSettingsEntries(TDataFile& data) {
  data.BeginEntry("TAVRIX_VERSION");
  data.GetFile()->WriteString(kSettingsVersion);
  data.EndEntry(0, 0);
  const std::vector<TSettingsScalar> scalars = SettingsScalars();
  size_t next = 0;
  for (; next < scalars.size(); ++next) {
    WriteScalar(scalars[next], data);
    if (std::strcmp(scalars[next].key, kLastLeadingScalar) == 0) {
      ++next;
      break;
    }
  }
  // The record blocks, in the file's order. A part's failure leaves its block as far as it
  // got; only an exception ends the write.
  // Blocks of parts this server runs without go back where their part would write them.
  const auto writeKept = [&data](const std::vector<TDataFileBlock>& kept) {
    for (const TDataFileBlock& block : kept) block.Write(data);
  };
  if (m_parts.scheduler) (void)m_parts.scheduler->Save(data);
  writeKept(m_keptSchedulerBlocks);
  for (int i = 0; i < m_parts.model->GetOperatorStore().GetOperatorCount(); ++i) {
    (void)m_parts.model->GetOperatorStore().GetOperator(i)->SaveSettings(data);
  }
  m_parts.model->GetReportStore().SaveReports(data);
  for (const TRefPtr<TNetwork>& network : m_parts.model->GetObjectStore().GetNetworks()) {
    (void)network->SaveSettings(data);
  }
  for (int i = 0; i < m_parts.model->GetOperatorStore().GetOperatorGroupCount(); ++i) {
    (void)m_parts.model->GetOperatorStore().GetOperatorGroup(i)->SaveSettings(data);
  }
  {
    // The trees lock stands outside the order of the unlimited waits: taken with a time-out,
    // and a save that cannot have it fails and is retried (the settings stay marked).
    TListLocks trees(m_parts.listLocks, {{TListLocks::kDependencyTrees, TListLocks::kRead}});
    if (!trees.Lock(TTavrixCore::kLockTimeoutMs)) {
      throw TException("Unable to lock the dependency trees", "TTavrixCoreSettings", __LINE__);
    }
    m_parts.model->GetDependencyTreeStore().SaveDependencyTrees(data);
  }
  if (IOdbcLogDestination* odbcLog = m_parts.log.GetOdbcLogDestination()) {
    odbcLog->SaveSettings(data);
  }
  writeKept(m_keptOdbcLogBlocks);
  if (ISyslogDestination* syslogClient = m_parts.log.GetSyslogDestination()) {
    syslogClient->SaveSettings(data);
  }
  writeKept(m_keptSyslogBlocks);
  if (m_parts.taskManager) (void)m_parts.taskManager->Save(data);
  writeKept(m_keptTaskManagerBlocks);
  // Each object takes its own lock (writer, no limit) while it writes its agents.
  for (const TRefPtr<TTavrixObject>& object : m_parts.model->GetObjectStore().GetObjects()) {
    (void)object->SaveSettings(data);
  }
  m_parts.model->GetActionListStore().SaveActionLists(data);
  for (; next < scalars.size(); ++next) WriteScalar(scalars[next], data);
}

platform::Error TSettingsFile::WriteSettingsBytes(
    const std::string& path, const std::vector<std::span<const uint8_t>>& parts) {
  platform::FileSystem& fileSystem = m_parts.factory.GetFileSystem();
  platform::File file;
  if (platform::Error e =
          fileSystem.Open(path, O_WRONLY | O_CREAT | O_TRUNC, kSettingsMode, true, file)) {
    return e;
  }
  const auto fail = [&](platform::Error e) {
    (void)fileSystem.Close(file);
    return e;
  };
  // The disk write starts behind the copies into the page cache, so the sync at the end waits
  // for the last stretch only.
  constexpr uint64_t kWriteBackStep = 8 * 1024 * 1024;
  uint64_t written = 0;
  uint64_t started = 0;
  for (std::span<const uint8_t> part : parts) {
    for (size_t done = 0; done < part.size();) {
      const size_t block = std::min(platform::FileSystem::kWriteBlock, part.size() - done);
      if (platform::Error e = fileSystem.CheckWrite(path, block)) return fail(e);
      if (platform::Error e = fileSystem.Write(file, part.data() + done, block)) return fail(e);
      done += block;
      written += block;
      if (written - started >= kWriteBackStep) {
        (void)fileSystem.StartWriteBack(file, static_cast<int64_t>(started),
                                        static_cast<int64_t>(written - started));
        started = written;
      }
    }
  }
  if (platform::Error e = fileSystem.SyncFile(file)) return fail(e);
  return fileSystem.Close(file);
}

platform::Error TSettingsFile::WriteFileAtomically(
    const TString& target, const std::vector<std::span<const uint8_t>>& parts) {
  platform::FileSystem& fileSystem = m_parts.factory.GetFileSystem();
  const std::string temporary = target.Str() + ".new";
  if (platform::Error e = WriteSettingsBytes(temporary, parts)) {
    (void)fileSystem.Remove(temporary);
    return e;
  }
  if (platform::Error e = fileSystem.Rename(temporary, target.Str())) {
    (void)fileSystem.Remove(temporary);
    return e;
  }
  return platform::Error();
}

bool TSettingsFile::KeepDamagedSettings(const TString& settingsPath) {
  platform::FileSystem& fileSystem = m_parts.factory.GetFileSystem();
  if (!fileSystem.Exists(settingsPath.Str())) return true;
  const TString date = LocalDate(m_parts.core.NowSeconds(), "%Y-%m-%d");
  TString name;
  for (int n = 1; n < 1000; ++n) {
    name = n == 1 ? TString::Formatted("settings.damaged-%s.kvd", date.CStr())
                  : TString::Formatted("settings.damaged-%s-%d.kvd", date.CStr(), n);
    if (!fileSystem.Exists(m_parts.core.MakeRootPath(name.CStr()).Str())) break;
  }
  const TString target = m_parts.core.MakeRootPath(name.CStr());
  // A second name for the same bytes; where links are refused, a copy.
  if (!fileSystem.Link(settingsPath.Str(), target.Str())) return true;
  std::vector<uint8_t> bytes;
  if (platform::Error e = fileSystem.ReadFile(settingsPath.Str(), bytes)) {
    m_parts.core.LogSystemMessage(
        TString::Formatted("Cannot keep the damaged settings file, %s", e.Text().c_str()),
        kAllGroups);
    return false;
  }
  if (platform::Error e = WriteFileAtomically(target, {bytes})) {
    m_parts.core.LogSystemMessage(
        TString::Formatted("Cannot keep the damaged settings file, %s", e.Text().c_str()),
        kAllGroups);
    return false;
  }
  return true;
}

bool TSettingsFile::Save(bool now) {
  if (!now) {
    // The count first: a write that read it before this change keeps the mark (see below).
    m_settingsChangeCount.fetch_add(1);
    m_lastSettingsChange.store(m_parts.core.NowSeconds());
    m_settingsChanged.store(true);
    return true;
  }
  if (!m_settingsChanged.load()) {
    m_lastSettingsChange.store(m_parts.core.NowSeconds());
    return true;
  }
  // One write at a time (the tick's and the shutdown's); the list locks no longer keep them
  // apart, as the file work runs outside them.
  std::lock_guard writing(m_settingsWriteMutex);
  platform::FileSystem& fileSystem = m_parts.factory.GetFileSystem();
  // 2. The initial administrator's file serves only until the first write.
  (void)fileSystem.Remove(m_parts.core.MakeRootPath(kAdministratorFileName).Str());

  const TString settingsPath = m_parts.core.MakeRootPath(kSettingsFileName);
  const TString previousPath = m_parts.core.MakeRootPath(kSettingsPreviousName);
  const TString newPath = m_parts.core.MakeRootPath(kSettingsNewName);
  const auto logWriteError = [&](const std::exception& e) {
    if (const auto* fileError = dynamic_cast<const TException*>(&e)) {
      LogLanguageText(kWriteErrorText, settingsPath, fileError->GetText());
    } else {
      LogLanguageText(kWriteSystemErrorText, settingsPath, TString(e.what()));
    }
  };

  // 6. The file is made in memory, through the manager's file system (so a test's can fail
  // any write or stop the process there), with room for the size of the last one first: the
  // locks are then held only for the entries themselves.
  TDataFile data(std::make_unique<TFile>(m_parts.initSettings.GetFileKey(), fileSystem));
  bool taken = false;
  try {
    data.CreateInMemory(newPath, 2);
    // A model never read nor written has no sizes yet: its agents (counted without the list
    // locks) give an estimate, or its first save would fault in every page of a large file
    // with the locks held. Too small only leaves the rest to grow under the locks; too large
    // is given back before the records are written out.
    uint64_t dataBytes = m_settingsDataHint;
    uint64_t entries = m_settingsEntryHint;
    if (dataBytes == 0 && entries == 0) {
      const auto agents =
          static_cast<uint64_t>(std::max(0, m_parts.core.GetAgentDueTimes()->GetCount()));
      dataBytes = agents * kSettingsBytesPerAgent;
      entries = agents * kSettingsEntriesPerAgent;
    }
    data.Reserve(dataBytes, entries);
  } catch (const std::exception& e) {
    logWriteError(e);
    m_lastSettingsChange.store(m_parts.core.NowSeconds());
    return false;
  }

  // 3. Readers, without limit, in the order of every unlimited wait.
  TListLocks lists = SettingsListReaders(m_parts.listLocks);
  if (!lists.Lock(TReadWriteLock::kInfinite)) {
    m_parts.core.LogSystemMessage("Unable to lock resources to save settings file", kAllGroups);
    m_lastSettingsChange.store(m_parts.core.NowSeconds());
    return false;
  }
  const auto lockedAt = std::chrono::steady_clock::now();
  const uint64_t changesWritten = m_settingsChangeCount.load();
  try {
    WriteSettingsEntries(data);
    m_settingsDataHint = data.GetDataBytes();
    m_settingsEntryHint = data.GetEntryCount();
    taken = true;
  } catch (const std::exception& e) {
    logWriteError(e);
  }
  // 9. The file holds what the model was when the locks were had; a change made from here on
  // moves the change count and stays marked.
  lists.Unlock();
  m_lastSaveLockHold.store(std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - lockedAt)
                               .count());

  std::optional<TFile::TImage> image;
  if (taken) {
    try {
      image = data.CloseToImage();
    } catch (const std::exception& e) {
      logWriteError(e);
    }
  }
  std::vector<std::span<const uint8_t>> parts;
  if (image) {
    for (size_t i = 0; i < image->GetPieceCount(); ++i) parts.push_back(image->GetPiece(i));
  }

  (void)fileSystem.Remove(previousPath.Str());
  (void)fileSystem.Remove(newPath.Str());
  // The file a partial load could not read whole is kept before anything replaces it.
  if (image && m_keepDamagedSettings) {
    if (!KeepDamagedSettings(settingsPath)) {
      m_lastSettingsChange.store(m_parts.core.NowSeconds());
      return false;
    }
    m_keepDamagedSettings = false;
  }

  // 5. The previous file stays under its own name until the new one replaces it; the
  // settings.tmp name is a second link to it for the length of the write.
  if (image && fileSystem.Exists(settingsPath.Str()) && !fileSystem.Exists(previousPath.Str())) {
    if (platform::Error e = fileSystem.Link(settingsPath.Str(), previousPath.Str())) {
      m_parts.core.LogSystemMessage(
          TString::Formatted("Cannot rename file %s to %s when saving settings, make sure no "
                             "file named %s exists in the Tavrix root directory.",
                             settingsPath.CStr(), previousPath.CStr(), previousPath.CStr()),
          kAllGroups);
    }
  }

  // The new file under a temporary name, synced, then renamed over settings.kvd: at every
  // moment settings.kvd is the old file or the new one, whole. settings.bak is written from
  // the same bytes on a thread of its own meanwhile (the two copies into the page cache and
  // the two syncs overlap), and replaces the old copy only once settings.kvd is in place.
  const TString backupPath = m_parts.core.MakeRootPath(kSettingsBackupName);
  const std::string backupNewPath = backupPath.Str() + ".new";
  platform::Error backupError;
  std::jthread backupWriter;
  if (image) {
    backupWriter = std::jthread([&] { backupError = WriteSettingsBytes(backupNewPath, parts); });
  }
  bool written = false;
  if (image) {
    try {
      if (platform::Error e = WriteSettingsBytes(newPath.Str(), parts)) {
        throw TException(TString(e.Text()), "TTavrixCoreSettings", __LINE__);
      }
      if (platform::Error e = fileSystem.Rename(newPath.Str(), settingsPath.Str())) {
        throw TException(TString(e.Text()), "TTavrixCoreSettings", __LINE__);
      }
      written = true;
    } catch (const std::exception& e) {
      logWriteError(e);
    }
  }
  if (backupWriter.joinable()) backupWriter.join();
  if (!written) {
    (void)fileSystem.Remove(newPath.Str());
    (void)fileSystem.Remove(backupNewPath);
    (void)fileSystem.Remove(previousPath.Str());
    // The changes stay marked; the next try comes one interval later.
    m_lastSettingsChange.store(m_parts.core.NowSeconds());
    return false;
  }

  (void)fileSystem.Remove(previousPath.Str());
  // 8. settings.bak: the copy of the file now in place.
  if (!backupError) backupError = fileSystem.Rename(backupNewPath, backupPath.Str());
  if (backupError) {
    (void)fileSystem.Remove(backupNewPath);
    m_parts.core.LogSystemMessage(
        TString::Formatted("Cannot make backup file, %s", backupError.Text().c_str()), kAllGroups);
  }
  (void)fileSystem.SyncDirectory(m_parts.core.MakeRootPath().Str());

  // 10. A change marked after the count was read stays marked: the flag is cleared first and
  // set again when the count moved.
  m_settingsChanged.store(false);
  if (m_settingsChangeCount.load() != changesWritten) m_settingsChanged.store(true);
  m_lastSettingsChange.store(m_parts.core.NowSeconds());
  return true;
}

bool TSettingsFile::CopyTo(const TString& target, bool lock, bool stamp) {
  // 1. Before anything else, so a failed copy waits a whole interval for its next try.
  const int64_t now = m_parts.core.NowSeconds();
  if (stamp) m_parts.programSettings.SetLastBackup(now);
  // Not beside a save, which writes settings.bak.new too.
  std::lock_guard writing(m_settingsWriteMutex);
  TListLocks lists = SettingsListReaders(m_parts.listLocks);
  if (lock && !lists.Lock(TReadWriteLock::kInfinite)) {
    return false;
  }
  platform::FileSystem& fileSystem = m_parts.factory.GetFileSystem();
  // 3. A byte copy: the copies carry the same cipher as settings.kvd.
  std::vector<uint8_t> bytes;
  const TString settingsPath = m_parts.core.MakeRootPath(kSettingsFileName);
  if (platform::Error e = fileSystem.ReadFile(settingsPath.Str(), bytes)) {
    m_parts.core.LogSystemMessage(
        TString::Formatted("Cannot make backup file, %s", e.Text().c_str()), kAllGroups);
    return false;
  }
  if (bytes.empty()) return true;
  if (stamp) {
    const TString folder = m_parts.core.MakeRootPath(kBackupFolderName);
    const TString dated = folder + "/" + LocalDate(now, "%Y-%m-%d-db.kvd");
    platform::Error e = fileSystem.MakeDirectory(folder.Str());
    if (!e) e = WriteFileAtomically(dated, {bytes});
    if (e) {
      m_parts.core.LogSystemMessage(
          TString::Formatted("Cannot make backup file, %s", e.Text().c_str()), kAllGroups);
      return false;
    }
  }
  if (platform::Error e = WriteFileAtomically(target, {bytes})) {
    m_parts.core.LogSystemMessage(
        TString::Formatted("Cannot make backup file, %s", e.Text().c_str()), kAllGroups);
    return false;
  }
  (void)fileSystem.SyncDirectory(m_parts.core.MakeRootPath().Str());
  return true;
}

}  // namespace ov
