#include "core/TTavrixPlugin.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/CTestThread.h"
#include "core/IStatisticsDatabase.h"
#include "core/ITelnetSession.h"
#include "core/TInitSettings.h"
#include "core/TTavrixCore.h"
#include "foundation/DataFileEntries.h"
#include "foundation/Escaping.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "foundation/TLanguage.h"
#include "foundation/TWriteGuard.h"
#include "platform/Event.h"
#include "platform/TcpStream.h"

namespace ov {

namespace {

// Keys of the common settings block, in the order they are written.
constexpr const char* kUptimeKey = "TAVRIX_PL_UEST";
constexpr const char* kAlarmDelayKey = "TAVRIX_PL_AT";
constexpr const char* kAlarmGenerationKey = "TAVRIX_PL_AG";
constexpr const char* kAlarmFlagKey = "TAVRIX_PL_AR";
constexpr const char* kIntervalKey = "PLUGIN_TIME";
constexpr const char* kNameKey = "PLUGIN_NAME";
constexpr const char* kPasswordKey = "TAVRIX_PL_PW";
constexpr const char* kIdKey = "TAVRIX_PLUGID";
constexpr const char* kUserNameKey = "TAVRIX_PL_UN";
constexpr const char* kPortKey = "TAVRIX_PL_PORT";
constexpr const char* kDsnKey = "TAVRIX_PL_DSN";
constexpr const char* kFlagsKey = "TAVRX_PL_TYPE";
constexpr const char* kAcknowledgeGroupKey = "TAVRIX_PL_GRP";
constexpr const char* kAlarmListKey = "TAVRIX_AA";
constexpr const char* kRestartListKey = "TAVRIX_AR";
constexpr const char* kAlarmMessageKey = "TAVRIX_PL_AAMSG";
constexpr const char* kRestartMessageKey = "TAVRIX_PL_RAMSG";
constexpr const char* kAlarmSubjectKey = "TAVRIX_PL_AASUB";
constexpr const char* kRestartSubjectKey = "TAVRIX_PL_RASUB";
constexpr const char* kParameterKey = "TAVRIX_PL_SPBGN";
constexpr const char* kTelnetKey = "TELNET_OPT";

constexpr uint8_t kTestTimeId = IStatisticsDatabase::kTestTimeType;
constexpr uint8_t kStatusId = IStatisticsDatabase::kStatusType;

void WriteLong(TDataFile* file, const char* key, uint32_t value) {
  WriteLongEntry(*file, key, value);
}
void WriteByte(TDataFile* file, const char* key, uint8_t value) {
  WriteByteEntry(*file, key, value);
}
void WriteText(TDataFile* file, const char* key, const TString& value) {
  WriteTextEntry(*file, key, value);
}
uint32_t ReadLong(TDataFile* file) { return ReadLongValue(*file); }
TString ReadText(TDataFile* file) { return ReadTextValue(*file); }

// The 32 bytes of the uptime block: six floats and two times, little-endian.
void EncodeUptime(const TTavrixPlugin::TUptimeStatistics& uptime, uint8_t* bytes) {
  uint32_t words[8];
  for (int i = 0; i < 6; ++i) std::memcpy(&words[i], &uptime.values[i], 4);
  words[6] = uptime.periodStart;
  words[7] = uptime.periodEnd;
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  }
}

TTavrixPlugin::TUptimeStatistics DecodeUptime(const uint8_t* bytes) {
  uint32_t words[8];
  for (int i = 0; i < 8; ++i) {
    words[i] = 0;
    for (int b = 0; b < 4; ++b) words[i] |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
  }
  TTavrixPlugin::TUptimeStatistics uptime;
  for (int i = 0; i < 6; ++i) std::memcpy(&uptime.values[i], &words[i], 4);
  uptime.periodStart = words[6];
  uptime.periodEnd = words[7];
  return uptime;
}

}  // namespace

TTavrixPlugin::TTavrixPlugin(uint32_t flags) {
  m_lock.SetWriteReleaseHook(&TTavrixPlugin::OnWriteRelease, this);
  Init(flags, nullptr);
}

TTavrixPlugin::~TTavrixPlugin() {
  if (TAgentDueTimes* times = m_dueTimes.load()) {
    times->Remove(*this);
    times->Release();
  }
  m_logs.reset();
  delete m_keptTest.exchange(nullptr);
  m_statusCollection = nullptr;
  m_testTimeCollection = nullptr;
  m_collections.clear();
  m_parameters.clear();
  m_owner = nullptr;
}

void TTavrixPlugin::Init(uint32_t flags, IAgentOwner* owner) {
  m_alarmState = TAlarmState();
  m_editLocked = false;
  m_manualTest = false;
  m_statusSince = NowSeconds();
  m_testThread = nullptr;
  m_owner = owner;
  m_name = owner != nullptr ? "Default" : "DYN Create";
  m_icon = "sym_server.gif";
  m_lastTestTime = 0;
  m_testDuration = 0;
  m_testCount = 0;
  m_testInterval = 60;
  m_acknowledgeGroupId = 0;
  m_id = 0;
  m_flags = flags;
  m_alarmListId = 0;
  m_restartListId = 0;
  m_telnetOption = false;
  m_status = kStatusOk;
  if (IsDirectAlarm()) {
    m_testInterval = 10;
    m_alarmState.SetAlarmGeneration(1);
    m_alarmState.SetAlarmDelay(60);
  }
  AddStatisticsParameter(kTestTimeId, 0, 0);
  AddStatisticsParameter(kStatusId, 0, 0);
}

void TTavrixPlugin::SetContext(IAgentContext* context) {
  m_context = context;
  if (context == nullptr) return;
  const std::unique_ptr<std::vector<TDeclaredParameter>> declared = std::move(m_declaredParameters);
  if (!declared) return;
  for (const TDeclaredParameter& parameter : *declared) {
    AddStatisticsParameter(parameter.id, parameter.extraFlags, parameter.subId);
  }
  // The kind's parameters are all here: the list keeps a slot for each and no more. The
  // growth step's 20 slots held 4.6 KiB per agent where a kind declares two to four.
  m_parameters.shrink_to_fit();
}

void TTavrixPlugin::ApplyContextDefaults() {
  if (m_context == nullptr) return;
  m_clock = &m_context->GetClock();
  if (IsDirectAlarm()) return;
  m_testInterval = m_context->GetDefaultTestInterval();
  m_alarmState.SetAlarmDelay(m_context->GetDefaultAlarmDelay());
  m_alarmState.SetAlarmGeneration(m_context->GetDefaultAlarmGeneration());
}

TString TTavrixPlugin::LanguageText(uint32_t number) const {
  return m_context != nullptr ? TString(m_context->GetLanguageString(number))
                              : TString(TLanguage::kNotFound);
}

TString TTavrixPlugin::GetDescription() const {
  if (m_descriptionText != kNoDescriptionText) return LanguageText(m_descriptionText);
  return Text(TText::kDescription);
}

const char* TTavrixPlugin::LanguageString(uint32_t number) const {
  return m_context != nullptr ? m_context->GetLanguageString(number) : TLanguage::kNotFound;
}

uint32_t TTavrixPlugin::NowSeconds() const {
  return static_cast<uint32_t>(m_clock->SystemSeconds());
}

void TTavrixPlugin::SetInDependencyTreeLocked(bool on) {
  TWriteGuard own(m_lock);
  if (own.Lock(TTavrixCore::kLockTimeoutMs)) SetInDependencyTree(on);
}

// ---- Virtual operations: base behaviour ----

TTavrixPlugin::TTestStep TTavrixPlugin::BeginTest(bool regular, const TResume& /*resume*/) {
  return Test(regular) ? TTestStep::kPassed : TTestStep::kFailed;
}

TTavrixPlugin::TTestStep TTavrixPlugin::ContinueTest(bool /*regular*/, const TResume& /*resume*/) {
  // Only a kind whose BeginTest waits has further steps.
  return TTestStep::kFailed;
}

bool TTavrixPlugin::TestInSteps(bool regular) {
  // Shared with the waits, which may still be leaving Set as this thread goes on.
  auto ended = std::make_shared<platform::Event>(platform::Event::Mode::kAutoReset);
  const TResume resume = [ended] { ended->Set(); };
  TTestStep step = BeginTest(regular, resume);
  while (step == TTestStep::kWaiting) {
    ended->Wait();
    step = ContinueTest(regular, resume);
  }
  return step == TTestStep::kPassed;
}

bool TTavrixPlugin::Test(bool regular) {
  if (regular) CountTest();
  return true;
}

void TTavrixPlugin::LoadSettings(TDataFile*, const TString&) {}
void TTavrixPlugin::SaveSettings(TDataFile*) {}
void TTavrixPlugin::ConvertStatisticsValues(uint16_t, TPtrArray<TStatSample>&) {}
void TTavrixPlugin::BuildPropertiesPage(TPropertyPageList*) {}
bool TTavrixPlugin::ParsePropertiesPage(const TPropertyRecord&, TString&, bool) { return true; }

bool TTavrixPlugin::IsSameAgent(const TTavrixPlugin& other) const {
  if (m_port != other.m_port) return false;
  const TString address = m_owner ? m_owner->GetDestinationAddress() : TString();
  const TString otherAddress =
      other.m_owner ? other.m_owner->GetDestinationAddress() : TString();
  return address == otherAddress && Text(TText::kUserName) == other.Text(TText::kUserName) &&
         Text(TText::kPassword) == other.Text(TText::kPassword) &&
         std::string_view(m_typeName) == other.m_typeName &&
         Text(TText::kDsn) == other.Text(TText::kDsn);
}

void TTavrixPlugin::CopyFrom(const TTavrixPlugin& other) {
  if (&other == this) return;
  m_context = other.m_context;
  m_declaredParameters =
      other.m_declaredParameters
          ? std::make_unique<std::vector<TDeclaredParameter>>(*other.m_declaredParameters)
          : nullptr;
  m_statusSince = other.m_statusSince;
  m_alarmState = other.m_alarmState;
  m_editLocked = other.m_editLocked;
  m_flags = other.m_flags;
  m_status = other.m_status;
  m_owner = other.m_owner;
  m_name = other.m_name;
  m_typeName = other.m_typeName;
  m_lastTestTime = other.m_lastTestTime;
  m_testInterval = other.m_testInterval;
  m_testDuration = other.m_testDuration;
  m_testStartTick = other.m_testStartTick;
  m_testCount = other.m_testCount;
  m_port = other.m_port;
  m_acknowledgeGroupId = other.m_acknowledgeGroupId;
  m_id = other.m_id;
  m_alarmListId = other.m_alarmListId;
  m_restartListId = other.m_restartListId;
  m_icon = other.m_icon;
  m_textIcon = other.m_textIcon;
  m_texts = other.m_texts;
  m_descriptionText = other.m_descriptionText;
  m_resultText = other.m_resultText;
  m_testThread = other.m_testThread;
  if (other.m_logs && !other.m_logs->errors.empty()) {
    if (!m_logs) m_logs = std::make_unique<TLogs>();
    m_logs->errors = other.m_logs->errors;
  } else if (m_logs) {
    m_logs->errors.clear();
  }
  m_telnetOption = other.m_telnetOption;
  m_parameters = other.m_parameters;
  m_collections = other.m_collections;
}

void TTavrixPlugin::DropSharedReferences() {
  m_owner = nullptr;
  // The arrays keep their slots: the next CopyFrom assigns into them without allocating.
  if (m_logs) {
    for (TRefPtr<TAgentLogEntry>& entry : m_logs->errors) entry = nullptr;
    TLogList().swap(m_logs->history);
  }
  for (TBoundCollection& bound : m_collections) bound.collection = nullptr;
  DetachStatistics();
  m_statusCollection = nullptr;
  m_testTimeCollection = nullptr;
}

uint32_t TTavrixPlugin::GetSize() const {
  uint32_t size = sizeof(*this);
  for (const char* text : {m_icon, m_textIcon, m_typeName}) {
    size += static_cast<uint32_t>(std::strlen(text));
  }
  size += static_cast<uint32_t>(m_texts.GetTotalLength() + m_name.GetLength());
  for (int i = 0; i < GetErrorLogCount(); ++i) {
    const TAgentLogEntry& entry = *GetErrorLogEntry(i);
    size += 64 + static_cast<uint32_t>(entry.GetAgentName().GetLength() +
                                       entry.GetMessage().GetLength());
  }
  return size;
}

// ---- Owner, status and flags ----

void TTavrixPlugin::SetOwner(IAgentOwner* owner) {
  m_owner = owner;
  m_lastTestTime = 0;
  m_testCount = 0;
}

// ---- The manager's due times ----

uint32_t TTavrixPlugin::GetCurrentInterval() const {
  if (!IsDirectAlarm() && GetFailures() >= GetAlarmGeneration()) return GetAlarmDelay();
  return m_testInterval;
}

int64_t TTavrixPlugin::GetDueTime() const {
  if (m_lastTestTime == 0) return TAgentDueTimes::kNever;
  // "now - last > interval" in whole seconds: due from the second after the interval ends.
  return static_cast<int64_t>(m_lastTestTime) + static_cast<int64_t>(GetCurrentInterval()) + 1;
}

int64_t TTavrixPlugin::GetNextPassTime() const {
  if (!IsActive() || IsInDependencyTree() || m_manualTest) return TAgentDueTimes::kNever;
  return GetDueTime();
}

void TTavrixPlugin::JoinDueTimes(TAgentDueTimes& times, const IAgentOwner* owner) {
  TAgentDueTimes* joined = nullptr;
  if (m_dueTimes.compare_exchange_strong(joined, &times)) {
    times.AddRef();
  } else if (joined != &times) {
    return;  // another manager's agent
  }
  times.Add(*this, owner);
}

void TTavrixPlugin::LeaveDueTimes() {
  if (TAgentDueTimes* times = m_dueTimes.load()) times->Remove(*this);
}

void TTavrixPlugin::RefreshDueTime() const {
  if (TAgentDueTimes* times = m_dueTimes.load(std::memory_order_acquire)) times->Update(*this);
}

void TTavrixPlugin::OnWriteRelease(void* agent) {
  static_cast<const TTavrixPlugin*>(agent)->RefreshDueTime();
}

void TTavrixPlugin::SetStatus(uint32_t status) {
  if ((m_status == kStatusOk && status == kStatusAlarm) ||
      (m_status == kStatusAlarm && status == kStatusFailed)) {
    m_statusSince = NowSeconds();
  }
  m_status = status;
}

uint32_t TTavrixPlugin::GetUptime() const { return NowSeconds() - m_statusSince; }

void TTavrixPlugin::SetActive(bool active) {
  if (active) {
    m_flags |= kActive;
    m_statusSince = NowSeconds();
  } else {
    if (IsActive()) m_statusSince = NowSeconds();
    m_flags &= ~kActive;
  }
}

void TTavrixPlugin::ResetForCopy() {
  m_status = kStatusOk;
  m_lastTestTime = 0;
  m_testDuration = 0;
  m_testCount = 0;
}

// ---- Settings ----

void TTavrixPlugin::SaveCommonSettings(TDataFile* file) {
  uint8_t uptime[kUptimeBytes];
  EncodeUptime(m_uptime, uptime);
  file->BeginEntry(kUptimeKey);
  file->GetFile()->Write(uptime, kUptimeBytes);
  file->EndEntry(0, 0);
  WriteLong(file, kAlarmDelayKey, m_alarmState.GetAlarmDelay());
  WriteLong(file, kAlarmGenerationKey, m_alarmState.GetAlarmGeneration());
  WriteByte(file, kAlarmFlagKey, m_alarmState.GetAlarmFlag());
  WriteLong(file, kIntervalKey, m_testInterval);
  WriteText(file, kNameKey, m_name);
  WriteText(file, kPasswordKey, Text(TText::kPassword));
  WriteLong(file, kIdKey, m_id);
  WriteText(file, kUserNameKey, Text(TText::kUserName));
  WriteLong(file, kPortKey, m_port);
  WriteText(file, kDsnKey, Text(TText::kDsn));
  WriteLong(file, kFlagsKey, m_flags);
  WriteLong(file, kAcknowledgeGroupKey, m_acknowledgeGroupId);
  WriteLong(file, kAlarmListKey, m_alarmListId);
  WriteLong(file, kRestartListKey, m_restartListId);
  WriteText(file, kAlarmMessageKey, Text(TText::kAlarmMessage));
  WriteText(file, kRestartMessageKey, Text(TText::kRestartMessage));
  WriteText(file, kAlarmSubjectKey, Text(TText::kAlarmSubject));
  WriteText(file, kRestartSubjectKey, Text(TText::kRestartSubject));
  for (const TStatisticsParameter& parameter : m_parameters) {
    file->BeginEntry(kParameterKey);
    file->EndEntry(0, 0);
    file->BeginSubDir();
    parameter.Save(*file);
    file->EndSubDir();
  }
  SaveSettings(file);
}

void TTavrixPlugin::LoadCommonSettings(TDataFile* file) {
  // An entry without a sub-directory holds no keys; walking on would read the entries after
  // it as this agent's and step back one level too far.
  if (!file->GetSubDir()) return;
  TString name;
  do {
    name = file->GetNext();
    if (name == kUptimeKey) {
      uint8_t uptime[kUptimeBytes] = {};
      file->GetFile()->Read(uptime, kUptimeBytes);
      m_uptime = DecodeUptime(uptime);
    } else if (name == kAlarmDelayKey) {
      m_alarmState.SetAlarmDelay(ReadLong(file));
    } else if (name == kAlarmGenerationKey) {
      m_alarmState.SetAlarmGeneration(ReadLong(file));
    } else if (name == kAlarmFlagKey) {
      uint8_t flag = 0;
      file->GetFile()->ReadByte(&flag);
      m_alarmState.SetAlarmFlag(flag);
    } else if (name == kIntervalKey) {
      m_testInterval = ReadLong(file);
    } else if (name == kNameKey) {
      m_name = ReadText(file);
    } else if (name == kPasswordKey) {
      SetText(TText::kPassword, ReadText(file));
    } else if (name == kIdKey) {
      m_id = ReadLong(file);
      GetIdCounter().Raise(m_id);
    } else if (name == kUserNameKey) {
      SetText(TText::kUserName, ReadText(file));
    } else if (name == kPortKey) {
      m_port = ReadLong(file);
    } else if (name == kDsnKey) {
      SetText(TText::kDsn, ReadText(file));
    } else if (name == kFlagsKey) {
      // The no-logon-fields bit is the class's and survives; direct alarm is never loaded.
      const uint32_t classBits = m_flags & kNoLogonFields;
      m_flags = (ReadLong(file) | classBits) & ~kDirectAlarm;
    } else if (name == kAcknowledgeGroupKey) {
      m_acknowledgeGroupId = ReadLong(file);
      GetIdCounter().Raise(m_acknowledgeGroupId);
    } else if (name == kAlarmListKey) {
      const uint32_t id = ReadLong(file);
      m_alarmListId = id == 0xFFFFFFFFu ? 0 : id;
    } else if (name == kRestartListKey) {
      const uint32_t id = ReadLong(file);
      m_restartListId = id == 0xFFFFFFFFu ? 0 : id;
    } else if (name == kAlarmMessageKey) {
      SetText(TText::kAlarmMessage, ReadText(file));
    } else if (name == kRestartMessageKey) {
      SetText(TText::kRestartMessage, ReadText(file));
    } else if (name == kAlarmSubjectKey) {
      SetText(TText::kAlarmSubject, ReadText(file));
    } else if (name == kRestartSubjectKey) {
      SetText(TText::kRestartSubject, ReadText(file));
    } else if (name == kParameterKey) {
      TStatisticsParameter parameter;
      parameter.Load(*file);
      UpdateStatisticsParameter(parameter);
    } else {
      LoadSettings(file, name);
    }
  } while (!name.IsEmpty());
  file->GetParent();
}

void TTavrixPlugin::LoadTelnetOption(TDataFile* file, const TString& key) {
  if (key != kTelnetKey) return;
  uint8_t value = 0;
  file->GetFile()->ReadByte(&value);
  m_telnetOption = value != 0;
}

void TTavrixPlugin::SaveTelnetOption(TDataFile* file) {
  WriteByte(file, kTelnetKey, m_telnetOption ? 1 : 0);
}

TString TTavrixPlugin::GetXml() const {
  // Agent and type names come from operators and reverse DNS; the peer parses XML.
  TString xml("<AGENT><NAME>");
  xml += XmlEscape(m_name);
  xml += TString::Formatted("</NAME><ID>%u</ID><TYPE>", m_id);
  xml += XmlEscape(m_typeName);
  xml += TString::Formatted("</TYPE><STATUS>%u</STATUS></AGENT>", m_status);
  return xml;
}

// ---- Network helpers ----

bool TTavrixPlugin::ConnectAndReadLine(TString& text) {
  text = "";
  if (!m_owner) return false;
  platform::TcpStream connection;
  if (connection.Connect(m_owner->GetDestinationAddress().Str(), m_port, GetConnectTimeout())) {
    return false;
  }
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + kGreetingWait;
  while (received.size() < kGreetingReadBytes && received.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const std::size_t before = received.size();
    // Nothing more in time, the peer gone or an error: what came is the banner.
    if (connection.ReceiveSome(received, kGreetingReadBytes - before, left) ||
        received.size() == before) {
      break;
    }
  }
  text = TString(std::move(received));
  return true;
}

std::chrono::milliseconds TTavrixPlugin::GetConnectTimeout() const {
  return m_context != nullptr ? m_context->GetInitSettings().GetConnectTimeout()
                              : TInitSettings::kDefaultConnectTimeout;
}

int TTavrixPlugin::TelnetLogin(const TString& command, TString& output) {
  if (m_context == nullptr || !m_owner) return ITelnetSession::kSocketFailed;
  std::unique_ptr<ITelnetSession> session = m_context->CreateTelnetSession();
  // Without a Telnet client no session can even be made: the code of a socket that could
  // not be created.
  if (!session) return ITelnetSession::kSocketFailed;
  const int code = session->Execute(m_owner->GetDestinationAddress(), m_port, command,
                                    Text(TText::kUserName), Text(TText::kPassword));
  output = session->GetOutput();
  return code;
}

bool TTavrixPlugin::GetTelnetErrorText(int code, TString& text) {
  switch (code) {
    case ITelnetSession::kOk: return false;
    case ITelnetSession::kSocketFailed: text = "Socket creation failed"; return true;
    case ITelnetSession::kConnectFailed: text = "Cannot connect to host"; return true;
    case ITelnetSession::kLoginFailed: text = "Login failed"; return true;
    default: return true;
  }
}

// ---- Statistics parameters ----

void TTavrixPlugin::AddStatisticsParameter(uint8_t id, uint32_t extraFlags, uint8_t subId) {
  if (m_context == nullptr) {
    if (!m_declaredParameters) {
      m_declaredParameters = std::make_unique<std::vector<TDeclaredParameter>>();
    }
    m_declaredParameters->push_back(TDeclaredParameter{id, extraFlags, subId});
    return;
  }
  IStatisticsDatabase* database = m_context->GetStatisticsDatabase();
  if (database == nullptr) return;
  const TStatisticsParameter* type = database->FindParameterType(id);
  if (type == nullptr) {
    // Every agent of the kind drops it alike: one line per kind and type names the fault
    // without filling the log.
    m_context->LogSystemMessageOnce(
        TString::Formatted("unknown statistics parameter %s %u", GetClassName(), id),
        TString::Formatted("Agent kind %s declares statistics parameter type %u, which the "
                           "catalogue lacks; its agents go without it",
                           GetClassName(), id));
    return;
  }
  TStatisticsParameter parameter(*type);
  parameter.SetFlags(parameter.GetFlags() | extraFlags);
  parameter.SetSubId(subId);
  m_parameters.push_back(std::move(parameter));
}

TStatisticsParameter* TTavrixPlugin::FindStatisticsParameter(uint8_t id, bool bySubId) {
  for (TStatisticsParameter& parameter : m_parameters) {
    if ((bySubId ? parameter.GetSubId() : parameter.GetId()) == id) return &parameter;
  }
  return nullptr;
}

void TTavrixPlugin::FindStatisticsParameters(TPtrArray<TStatisticsParameter*>& list, uint8_t id,
                                             uint8_t subId) {
  for (TStatisticsParameter& parameter : m_parameters) {
    if (subId != 0 ? parameter.GetSubId() == subId : parameter.GetId() == id) {
      list.Add(&parameter);
    }
  }
}

TStatisticsParameter* TTavrixPlugin::FindStatisticsParameterByFlag(uint32_t mask) {
  for (TStatisticsParameter& parameter : m_parameters) {
    if ((parameter.GetFlags() & mask) != 0) return &parameter;
  }
  return nullptr;
}

TStatisticsParameter* TTavrixPlugin::GetStatisticsParameterAt(int index) {
  if (index < 0 || index >= GetStatisticsParameterCount()) return nullptr;
  return &m_parameters[index];
}

void TTavrixPlugin::UpdateStatisticsParameter(const TStatisticsParameter& parameter) {
  if (TStatisticsParameter* own = FindStatisticsParameter(parameter.GetId())) {
    own->SetFlags(parameter.GetFlags());
  }
}

// ---- Statistics collections ----

IStatisticsCollection* TTavrixPlugin::GetStatisticsStore(uint8_t id) {
  for (const TBoundCollection& bound : m_collections) {
    if (bound.id == id) return bound.collection.Get();
  }
  IStatisticsDatabase* database =
      m_context != nullptr ? m_context->GetStatisticsDatabase() : nullptr;
  if (database == nullptr) return nullptr;
  TRefPtr<IStatisticsCollection> collection = database->GetCollection(m_id, id);
  if (!collection) return nullptr;
  // At most one collection per parameter is bound: the first takes that many slots.
  if (m_collections.empty()) m_collections.reserve(m_parameters.size());
  m_collections.push_back(TBoundCollection{id, collection});
  return collection.Get();
}

IStatisticsCollection* TTavrixPlugin::GetStatusCollection() {
  if (!m_statusCollection) m_statusCollection = GetStatisticsStore(kStatusId);
  return m_statusCollection.Get();
}

void TTavrixPlugin::AttachStatistics(bool spreadFirstTest) {
  if (TStatisticsParameter* parameter = FindStatisticsParameter(kTestTimeId)) {
    m_testTimeCollection = GetStatisticsStore(kTestTimeId);
    parameter->SetCollection(m_testTimeCollection.Get());
  }
  if (TStatisticsParameter* parameter = FindStatisticsParameter(kStatusId)) {
    m_statusCollection = GetStatisticsStore(kStatusId);
    if (m_statusCollection) m_statusCollection->SetStatusSeries(true);
    parameter->SetCollection(m_statusCollection.Get());
    parameter->ApplyStorageFlag();
    if (!spreadFirstTest) {
      if (m_statusCollection) m_statusCollection->StoreValue(NowSeconds(), 1.0f);
      return;
    }
  }
  if (spreadFirstTest) {
    const int32_t offset = m_context != nullptr ? m_context->NextStartOffset() : 0;
    SetLastTestTime(NowSeconds() + static_cast<uint32_t>(offset));
  }
}

void TTavrixPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  m_resultText = other.m_resultText;
  for (TStatisticsParameter& parameter : m_parameters) {
    for (const TStatisticsParameter& theirs : other.m_parameters) {
      if (theirs.GetId() != parameter.GetId()) continue;
      parameter.SetCollection(theirs.GetCollection());
      parameter.SetMarkerLine1(theirs.GetMarkerLine1());
      break;
    }
  }
}

void TTavrixPlugin::DetachStatistics() {
  for (TStatisticsParameter& parameter : m_parameters) parameter.SetCollection(nullptr);
}

void TTavrixPlugin::MarkStatisticsGap(uint32_t time) {
  for (TStatisticsParameter& parameter : m_parameters) {
    if (IStatisticsCollection* collection = parameter.GetCollection()) {
      collection->StoreValue(time, TStatisticsParameter::kNoValue);
    }
  }
}

// ---- Test timing ----

uint32_t TTavrixPlugin::TestTimerTick(const platform::Clock& clock) {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   clock.SteadyNow().time_since_epoch())
                                   .count());
}

void TTavrixPlugin::StartTestTimer() { m_testStartTick = TestTimerTick(*m_clock); }

void TTavrixPlugin::StopTestTimer(bool passed) {
  // Unsigned arithmetic keeps the duration right across the 32-bit tick's wrap.
  m_testDuration = TestTimerTick(*m_clock) - m_testStartTick;
  if (!m_testTimeCollection) return;
  if (TStatisticsParameter* parameter = FindStatisticsParameter(kTestTimeId)) {
    parameter->ApplyStorageFlag();
  }
  const float value = passed ? static_cast<float>(m_testDuration * 0.001)
                             : TStatisticsParameter::kNoValue;
  m_testTimeCollection->StoreValue(NowSeconds(), value);
}

// ---- Error log and status history ----

void TTavrixPlugin::AppendBounded(TLogList TLogs::*list, TAgentLogEntry* entry) {
  if (entry == nullptr) return;
  TRefPtr<TAgentLogEntry> held(entry);
  if (!m_logs) m_logs = std::make_unique<TLogs>();
  TLogList& entries = (*m_logs).*list;
  if (entries.size() >= static_cast<std::size_t>(kMaxLogEntries)) entries.erase(entries.begin());
  entries.push_back(std::move(held));
}

void TTavrixPlugin::AddError(const TString& text) {
  AppendBounded(&TLogs::errors,
                new TAgentLogEntry(m_name, text, NowSeconds(), TAgentLogEntry::kError));
}

void TTavrixPlugin::AppendErrorLogEntry(TAgentLogEntry* entry) {
  AppendBounded(&TLogs::errors, entry);
}

void TTavrixPlugin::ClearErrorLog() {
  if (!m_logs) return;
  // Both lists empty: the block goes, as most agents have none.
  if (m_logs->history.empty()) {
    m_logs.reset();
  } else {
    TLogList().swap(m_logs->errors);
  }
}

TAgentLogEntry* TTavrixPlugin::GetErrorLogEntry(int index) const {
  if (index < 0 || index >= GetErrorLogCount()) return nullptr;
  return m_logs->errors[static_cast<std::size_t>(index)].Get();
}

void TTavrixPlugin::AddStatusHistory(const TString& text, uint32_t status, uint32_t time) {
  AppendBounded(&TLogs::history,
                new TAgentLogEntry(m_name, text, time != 0 ? time : NowSeconds(), status));
}

TAgentLogEntry* TTavrixPlugin::GetStatusHistoryEntry(int index) const {
  if (index < 0 || index >= GetStatusHistoryCount()) return nullptr;
  return m_logs->history[static_cast<std::size_t>(index)].Get();
}

void TTavrixPlugin::RecordStatusChange(uint32_t previousStatus) {
  if (previousStatus == kStatusAlarm && m_status == kStatusFailed) {
    AddStatusHistory("Agent ok", TAgentLogEntry::kRecovered, 0);
  } else if (m_status == kStatusAlarm &&
             (previousStatus == kStatusOk || previousStatus == kStatusFailed)) {
    if (GetErrorLogCount() == 0) return;
    const TAgentLogEntry& newest = *m_logs->errors.back();
    AddStatusHistory(newest.GetMessage(), TAgentLogEntry::kEnteredAlarm, newest.GetTime());
  }
}

}  // namespace ov
