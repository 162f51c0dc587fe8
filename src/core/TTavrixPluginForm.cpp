// The agent base's page side: the template values every agent page shows, the common fields
// of the settings form with the field operations several agent classes share, and the
// statistics page with its storage switches.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/IStatisticsDatabase.h"
#include "core/TAgentValueSet.h"
#include "core/TNetwork.h"
#include "core/TPropertyPageList.h"
#include "core/TTavrixPlugin.h"
#include "foundation/DecimalDigits.h"
#include "foundation/LineBreaks.h"
#include "foundation/TLanguage.h"
#include "foundation/TNameValue.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTime.h"

namespace ov {

namespace {

// Language texts of the form messages.
constexpr uint32_t kMissingFieldText = 123;
constexpr uint32_t kNameEmptyText = 134;
constexpr uint32_t kIntervalEmptyText = 135;
constexpr uint32_t kIntervalDigitText = 136;
constexpr uint32_t kIntervalMinimumText = 137;
constexpr uint32_t kGenerationEmptyText = 138;
constexpr uint32_t kGenerationDigitText = 139;
constexpr uint32_t kGenerationMinimumText = 140;
constexpr uint32_t kDelayEmptyText = 141;
constexpr uint32_t kDelayDigitText = 142;
constexpr uint32_t kDelayMinimumText = 143;
constexpr uint32_t kPortNameText = 144;
constexpr uint32_t kPortDigitText = 145;
constexpr uint32_t kPortEmptyText = 146;

constexpr const char* kUserTooLong = "Username can be max 32 characters long";
constexpr const char* kPasswordTooLong = "Password can be max 32 characters long";
constexpr const char* kUserRequired = "Username is required for this agent";
constexpr const char* kPasswordRequired = "Password is required for this agent";
constexpr const char* kUserEmpty = "Username can not be empty";
constexpr const char* kPasswordEmpty = "Password can not be empty";
// Logon values go out in protocol lines (Telnet, SMTP, IMAP ...): a line end or NUL in them
// would end the line early and let the rest pass as a command of its own.
constexpr const char* kUserControl = "Username can not contain CR, LF or NUL";
constexpr const char* kPasswordControl = "Password can not contain CR, LF or NUL";

constexpr uint8_t kStatusId = IStatisticsDatabase::kStatusType;
constexpr int32_t kNoNextTest = 2147483647;
// Uptime statistics over more than ten days are shown by week.
constexpr int64_t kLongStatisticsPeriod = 864000;

// The common fields in the order they are looked up, and whether the post must hold them.
struct TCommonField {
  const char* name;
  bool required;
};
enum TCommonIndex {
  kName, kInterval, kGeneration, kDelay, kUser, kPassword, kActiveBox, kLogDowntimeBox,
  kAlarmList, kRestartList, kAlarmMessage, kRestartMessage, kAlarmSubject, kRestartSubject,
  kCommonCount
};
constexpr TCommonField kCommonFields[kCommonCount] = {
    {"txtAgentName", true},      {"txtUpdateInterval", true},  {"txtAlarmGeneration", false},
    {"txtAlarmDelay", false},    {"txtUsername", false},       {"txtPassword", false},
    {"chkActive", false},        {"chkLogDowntime", false},    {"lstActionLists", true},
    {"lstRestartLists", true},   {"txtAlarmMessage", true},    {"txtRestartMessage", true},
    {"txtAlarmSubject", true},   {"txtRestartSubject", true},
};

// The integer value of a posted text: leading blanks, a sign, then digits; saturated to the
// int range (a longer digit string must not wrap into a small or negative interval).
int IntegerValue(const TString& text) { return TNameValue(TString(), text).GetInt(); }

// A list id from a selection; no list has a negative id.
uint32_t ListId(const TString& text) {
  const int value = IntegerValue(text);
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

bool IsPosted(const TPropertyRecord& form, const char* name) {
  return form.FindNth(name, 0) != nullptr;
}

TString Trimmed(TString text) {
  text.Trim();
  return text;
}

bool HasControlBreak(const TString& text) { return HasLineBreakOrNul(text.View()); }

// A logon value with a line end or NUL, checked in the form it will be stored in.
bool CheckLogonBreaks(const TString& user, const TString& password, TString& error) {
  if (HasControlBreak(user)) {
    error = kUserControl;
    return false;
  }
  if (HasControlBreak(password)) {
    error = kPasswordControl;
    return false;
  }
  return true;
}

bool CheckLogonLengths(const TString& user, const TString& password, TString& error) {
  if (user.GetLength() > TTavrixPlugin::kMaxLogonLength) {
    error = kUserTooLong;
    return false;
  }
  if (password.GetLength() > TTavrixPlugin::kMaxLogonLength) {
    error = kPasswordTooLong;
    return false;
  }
  return true;
}

// Checks a trimmed number field: not empty, digits only, at least the minimum. The minimum
// text is a format with one "%d" when formatMinimum is set.
bool CheckNumber(const TTavrixPlugin& agent, const TString& posted, int minimum,
                 uint32_t emptyText, uint32_t digitText, uint32_t minimumText, bool formatMinimum,
                 TString& error) {
  const TString value = Trimmed(posted);
  if (value.IsEmpty()) {
    error = agent.LanguageText(emptyText);
    return false;
  }
  if (!value.IsNumeric()) {
    error = agent.LanguageText(digitText);
    return false;
  }
  if (IntegerValue(value) < minimum) {
    error = formatMinimum ? TString::Formatted(agent.LanguageText(minimumText), minimum)
                          : agent.LanguageText(minimumText);
    return false;
  }
  return true;
}

// "%d (%d)" and the like: a text, a number and a closing bracket.
TString WithCount(const char* text, int count) {
  TString result(text);
  result += TString::Decimal(count);
  result += ')';
  return result;
}
// "%0.2f"; the common zero share is written directly.
TString Percent(float value) {
  if (value == 0.0f && !std::signbit(value)) return "0.00";
  return TString::Formatted("%0.2f", value);
}
TString Flag(bool on) { return on ? "1" : "0"; }

TPropertyDescriptor MakeField(const char* fieldName, const TString& name, const TString& label,
                              uint32_t type, uint32_t width, uint32_t size, uint8_t flag,
                              const TString& value) {
  return TPropertyDescriptor::Field(fieldName, name, label, type, width, size, flag, value);
}

}  // namespace

// ---- Template values ----

bool TTavrixPlugin::FindOwnerNetwork(uint32_t networkId, bool& active) const {
  active = true;
  if (m_context == nullptr) return false;
  // The caller holds the objects lock (or the object's own); the reference ends here, before
  // any value is added.
  const TRefPtr<TNetwork> network = m_context->FindNetwork(networkId);
  if (!network) return false;
  active = network->IsActive();
  return true;
}

void TTavrixPlugin::FillTemplateValues(TPropertyRecord& values) {
  FillSelectedValues(values, TAgentValueSet::All());
}

void TTavrixPlugin::ReadStateValues(int64_t now, bool wantsNext, bool wantsUptime,
                                    bool wantsNetwork, TStateValues& out,
                                    const TNetworkState* network) const {
  const int64_t lastTest = m_lastTestTime != 0 ? m_lastTestTime : now;
  const bool inAlarm = m_status == kStatusAlarm;
  const int64_t period =
      inAlarm && !IsDirectAlarm() ? m_alarmState.GetAlarmDelay() : m_testInterval;
  int64_t remaining = period - (now - lastTest);
  if (remaining < 0) remaining = 0;
  if (remaining > kNoNextTest) remaining = kNoNextTest;
  const int count = static_cast<int>(m_testCount);
  // The texts are written into the room the caller's values have (a list keeps them from
  // row to row).
  TString& nextUpdate = out.nextUpdate;
  nextUpdate.Rewrite([&](std::string& text) {
    if (!wantsNext) return false;
    const auto decimal = [&text](long long value) {
      char digits[kDecimalRoom];
      text.append(digits, static_cast<size_t>(WriteDecimal(digits, value) - digits));
    };
    decimal(remaining / 60);
    text += "m ";
    decimal(remaining % 60);
    text += "s (";
    decimal(count);
    text += ')';
    return false;
  });

  const int64_t upSeconds = now > m_statusSince ? now - m_statusSince : 0;
  TString& uptime = out.uptime;
  if (wantsUptime) {
    FormatDuration(static_cast<uint32_t>(upSeconds), &uptime, false);
    if (inAlarm) uptime = "*" + uptime;
  } else {
    uptime = TString();
  }

  uint32_t ownerId = 0;
  bool ownerActive = true;
  uint32_t ownerNetworkId = 0;
  if (m_owner) {
    ownerId = m_owner->GetOwnerId();
    ownerActive = m_owner->IsOwnerActive();
    ownerNetworkId = m_owner->GetOwnerNetworkId();
  }
  bool networkFound = false;
  bool networkActive = true;
  if (m_owner && wantsNetwork) {
    // The caller's reading of the owner's network answers as the look-up would.
    if (network != nullptr && network->id == ownerNetworkId && m_context != nullptr) {
      networkFound = network->found;
      if (networkFound) networkActive = network->active;
    } else {
      networkFound = FindOwnerNetwork(ownerNetworkId, networkActive);
    }
  }

  // Each rule that applies replaces the text; the last one wins.
  int parentActive = 1;
  int networkActiveValue = 1;
  uint32_t inactiveNetworkId = 0;
  const auto notAvailable = [&] { return wantsNext ? WithCount("n/a (", count) : TString(); };
  if (m_testThread != nullptr && wantsNext) nextUpdate = WithCount("In progress (", count);
  if (m_manualTest) {
    nextUpdate = "Scheduled";
    remaining = 0;
  }
  if (!IsActive()) {
    nextUpdate = notAvailable();
    remaining = kNoNextTest;
    uptime = "n/a";
  }
  if (m_owner && !ownerActive) {
    nextUpdate = notAvailable();
    uptime = "n/a";
    parentActive = 0;
  }
  if (networkFound && !networkActive) {
    nextUpdate = notAvailable();
    uptime = "n/a";
    parentActive = 0;
    networkActiveValue = 0;
    inactiveNetworkId = ownerNetworkId;
  }
  if (IsInDependencyTree() && wantsNext) nextUpdate = WithCount("Dep. tree (", count);
  out.remaining = remaining;
  out.upSeconds = upSeconds;
  out.ownerId = ownerId;
  out.parentActive = parentActive;
  out.networkActive = networkActiveValue;
  out.inactiveNetworkId = inactiveNetworkId;
}

void TTavrixPlugin::FillListValues(TListValues& values, int64_t& now,
                                   const TNetworkState* network) const {
  if (now < 0) now = NowSeconds();
  ReadStateValues(now, true, true, true, values.state, network);
  values.id = m_id;
  values.status = m_status;
  values.active = IsActive();
  values.alarmCount = m_alarmState.GetAlarmCount();
  values.name = m_name;
  values.type = m_typeName;
  values.icon = m_icon;
}

void TTavrixPlugin::FillSelectedValues(TPropertyRecord& values, const TAgentValueSet& wanted) {
  using V = TAgentValueSet;
  // Room for the wanted values, up to fifteen of the status history and what a list adds
  // after them, in one block: a block sized for all sixty values, taken for every row of a
  // list that reads a dozen, was a large share of the list's time in the allocator.
  constexpr int kHistoryPairs = 15;
  constexpr int kListPairs = 16;
  values.ReservePairs(values.GetPairCount() + wanted.Count() +
                      (wanted.Has(V::kStatusHistory) ? kHistoryPairs : 0) + kListPairs);
  const auto add = [&](V::TValue value, TString text) {
    if (wanted.Has(value)) values.AddValue(TString(V::kNames[value]), std::move(text));
  };
  // A value is only built when it is wanted: the texts below are most of an agent's cost.
  const auto addNumber = [&](V::TValue value, long long number) {
    if (wanted.Has(value)) values.AddValue(TString(V::kNames[value]), TString::Decimal(number));
  };
  const auto addFlag = [&](V::TValue value, bool on) {
    if (wanted.Has(value)) values.AddValue(TString(V::kNames[value]), Flag(on));
  };

  const bool wantsNext = wanted.Has(V::kNextUpdate);
  const bool wantsUptime = wanted.Has(V::kUptime);
  TStateValues state;
  // A list sorted by a plain value (the name, say) reads nothing of the clock or the owner.
  if (wanted.HasAny({V::kNextUpdate, V::kNextUpdateSeconds, V::kUptime, V::kUptimeSeconds,
                     V::kParentId, V::kParentActive, V::kNetworkActive, V::kNetworkId})) {
    ReadStateValues(NowSeconds(), wantsNext, wantsUptime,
                    wanted.HasAny({V::kNextUpdate, V::kUptime, V::kParentActive,
                                   V::kNetworkActive, V::kNetworkId}),
                    state);
  }
  TString& nextUpdate = state.nextUpdate;
  TString& uptime = state.uptime;
  const int64_t remaining = state.remaining;
  const int64_t upSeconds = state.upSeconds;
  const uint32_t ownerId = state.ownerId;
  const int parentActive = state.parentActive;
  const int networkActiveValue = state.networkActive;
  const uint32_t inactiveNetworkId = state.inactiveNetworkId;

  addNumber(V::kId, m_id);
  if (wanted.Has(V::kType)) values.AddValue("type", m_typeName);
  if (wanted.Has(V::kName)) values.AddValue("name", m_name);
  addNumber(V::kStatus, m_status);
  addFlag(V::kManualTest, m_manualTest);
  if (wantsNext) values.AddValue("nextupdate", std::move(nextUpdate));
  addNumber(V::kNextUpdateSeconds, static_cast<int>(remaining));
  addFlag(V::kActive, IsActive());
  addNumber(V::kUpdateInterval, m_testInterval);
  if (wanted.Has(V::kUserName)) values.AddValue("username", Text(TText::kUserName));
  addFlag(V::kNoAuth, HasNoLogonFields());
  // A stored password is never handed to a page.
  add(V::kPassword, Text(TText::kPassword).IsEmpty() ? TString() : TString(kPasswordPlaceholder));
  addNumber(V::kTestTime, m_testDuration);
  addNumber(V::kErrorLog, GetErrorLogCount());
  addNumber(V::kAlarmCount, m_alarmState.GetAlarmCount());
  addNumber(V::kAlarmGeneration, m_alarmState.GetAlarmGeneration());
  addNumber(V::kAlarmDelay, m_alarmState.GetAlarmDelay());
  addNumber(V::kTestCompleted, m_testCount);
  if (wanted.Has(V::kIcon)) values.AddValue("icon", m_icon);
  addNumber(V::kAlarmList, m_alarmListId);
  addNumber(V::kRestartList, m_restartListId);
  addFlag(V::kDirectAlarm, IsDirectAlarm());
  addFlag(V::kHasFailed, m_alarmState.GetFailures() != 0);
  addFlag(V::kHasDependency, IsInDependencyTree());
  if (wanted.Has(V::kParentName)) {
    values.AddValue("parentname", m_owner ? m_owner->GetOwnerName() : TString());
  }
  if (wanted.Has(V::kParentAddress)) {
    values.AddValue("parentaddress", m_owner ? m_owner->GetDestinationAddress() : TString());
  }
  addNumber(V::kParentId, ownerId);
  addFlag(V::kLogDowntime, IsLogDowntime());
  if (wanted.Has(V::kAlarmMessage)) values.AddValue("alarmmsg", Text(TText::kAlarmMessage));
  if (wanted.Has(V::kRestartMessage)) values.AddValue("restartmsg", Text(TText::kRestartMessage));
  if (wanted.Has(V::kAlarmSubject)) values.AddValue("alarmsubject", Text(TText::kAlarmSubject));
  if (wanted.Has(V::kRestartSubject)) {
    values.AddValue("restartsubject", Text(TText::kRestartSubject));
  }
  addNumber(V::kParentActive, parentActive);
  addNumber(V::kNetworkActive, networkActiveValue);
  addNumber(V::kNetworkId, inactiveNetworkId);
  if (wantsUptime) values.AddValue("uptime", std::move(uptime));
  addNumber(V::kUptimeSeconds, static_cast<uint32_t>(upSeconds));
  if (wanted.Has(V::kDocPage)) values.AddValue("agentspecific_docpage", m_helpPage);

  bool anyUptimeValue = false;
  for (float value : m_uptime.values) anyUptimeValue = anyUptimeValue || value != 0.0f;
  addFlag(V::kUptimeValid, anyUptimeValue);
  // The block holds each share as a percent of the measured time, then of the period:
  // uptime, downtime, unknown.
  static constexpr struct {
    V::TValue value;
    int index;
  } kUptimeValues[6] = {{V::kUptimePercent, 0}, {V::kDowntimePercent, 2},
                        {V::kUnknownPercent, 4}, {V::kUptimePeriod, 1},
                        {V::kDowntimePeriod, 3}, {V::kUnknownPeriod, 5}};
  for (const auto& value : kUptimeValues) {
    if (wanted.Has(value.value)) add(value.value, Percent(m_uptime.values[value.index]));
  }
  const int64_t statisticsPeriod =
      static_cast<int64_t>(m_uptime.periodEnd) - static_cast<int64_t>(m_uptime.periodStart);
  add(V::kLogPeriod, statisticsPeriod > kLongStatisticsPeriod ? "4" : "3");
  addNumber(V::kPeriodFrom, m_uptime.periodStart);
  addNumber(V::kPeriodTo, m_uptime.periodEnd);
  if (wanted.Has(V::kLastStatus)) values.AddValue("laststatus_s", m_resultText);

  if (!wanted.Has(V::kStatusHistory)) return;
  // The newest five transitions, newest first (the sixth kept is not shown).
  int k = 0;
  for (int i = GetStatusHistoryCount() - 1; i >= 0 && k < kMaxLogEntries - 1; --i, ++k) {
    const TAgentLogEntry& entry = *GetStatusHistoryEntry(i);
    values.AddValue(TString::Formatted("errormsg_%d", k), entry.GetMessage());
    values.AddValue(TString::Formatted("errortime_%d", k),
                    TTime(entry.GetTime()).FormatIsoDateTime());
    values.AddValue(TString::Formatted("errorstatus_%d", k),
                    TString::Decimal(entry.GetStatus()));
  }
}

// ---- The common fields ----

bool TTavrixPlugin::ParseCommonProperties(const TPropertyRecord& form, TString& error,
                                          bool store) {
  TString posted[kCommonCount];
  for (int i = 0; i < kCommonCount; ++i) {
    // A field that is not posted counts as empty (an unticked check box is never posted).
    if (!form.GetValue(kCommonFields[i].name, &posted[i]) && kCommonFields[i].required) {
      error = LanguageText(kMissingFieldText);
      return false;
    }
  }
  const bool generationPosted = IsPosted(form, kCommonFields[kGeneration].name);
  const bool delayPosted = IsPosted(form, kCommonFields[kDelay].name);

  if (!store) {
    if (Trimmed(posted[kName]).IsEmpty()) {
      error = LanguageText(kNameEmptyText);
      return false;
    }
    if (!CheckNumber(*this, posted[kInterval], kMinTestInterval, kIntervalEmptyText, kIntervalDigitText,
                     kIntervalMinimumText, true, error)) {
      return false;
    }
    if (!IsDirectAlarm()) {
      if (!CheckNumber(*this, posted[kGeneration], 1, kGenerationEmptyText, kGenerationDigitText,
                       kGenerationMinimumText, false, error) ||
          !CheckNumber(*this, posted[kDelay], kMinAlarmDelay, kDelayEmptyText, kDelayDigitText,
                       kDelayMinimumText, true, error)) {
        return false;
      }
    }
    if (!HasNoLogonFields()) {
      const TString user = Trimmed(posted[kUser]);
      const TString password = Trimmed(posted[kPassword]);
      // The posted texts are stored as they are, so their line ends count.
      if (!CheckLogonBreaks(posted[kUser], posted[kPassword], error) ||
          !CheckLogonLengths(user, password, error)) {
        return false;
      }
      if (IsLogonRequired() && user.IsEmpty()) {
        error = kUserRequired;
        return false;
      }
      if (IsLogonRequired() && password.IsEmpty()) {
        error = kPasswordRequired;
        return false;
      }
    }
    return true;
  }

  m_name = posted[kName];
  m_testInterval = static_cast<uint32_t>(IntegerValue(posted[kInterval]));
  if (!IsDirectAlarm()) {
    m_alarmState.SetAlarmGeneration(
        generationPosted ? static_cast<uint32_t>(IntegerValue(posted[kGeneration])) : 1);
    m_alarmState.SetAlarmDelay(delayPosted ? static_cast<uint32_t>(IntegerValue(posted[kDelay]))
                                           : 1);
  }
  if (!HasNoLogonFields()) {
    SetText(TText::kUserName, posted[kUser]);
    if (posted[kPassword] != kPasswordPlaceholder) SetText(TText::kPassword, posted[kPassword]);
  }
  // Set directly: a form post does not restart the status-since time.
  SetFlag(kActive, IntegerValue(posted[kActiveBox]) != 0);
  SetFlag(kLogDowntime, IsPosted(form, kCommonFields[kLogDowntimeBox].name));
  m_alarmListId = ListId(posted[kAlarmList]);
  m_restartListId = ListId(posted[kRestartList]);
  SetText(TText::kAlarmMessage, Trimmed(posted[kAlarmMessage]));
  SetText(TText::kRestartMessage, Trimmed(posted[kRestartMessage]));
  SetText(TText::kAlarmSubject, Trimmed(posted[kAlarmSubject]));
  SetText(TText::kRestartSubject, Trimmed(posted[kRestartSubject]));
  SetStatus(kStatusOk);
  m_alarmState.ResetAlarmLevel();
  m_alarmState.SetFailures(0);
  m_alarmState.SetAlarmCount(0);
  SwitchStatisticsStorage(form);
  return true;
}

// ---- The statistics page ----

void TTavrixPlugin::AddStatisticsFields(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle("Statistics");
  for (int i = 0; i < GetStatisticsParameterCount(); ++i) {
    const TStatisticsParameter& parameter = m_parameters[i];
    TPropertyGroup group;
    group.SetKind(TPropertyGroup::kStatisticsGroup);
    group.SetTitle(parameter.GetName());
    group.SetDescription(parameter.GetDescription());
    TPropertyDescriptor display;
    display.SetFieldName(TString::Formatted("chkStatDisplay_%d", i));
    display.SetName("Display");
    display.SetType(TPropertyDescriptor::kCheckBox);
    display.AddOption(parameter.IsDisplayed() ? "1" : "", TString(), 0);
    group.AddDescriptor(display);
    if ((parameter.GetFlags() & TStatisticsParameter::kFixedStorage) == 0) {
      TPropertyDescriptor disk;
      disk.SetFieldName(TString::Formatted("chkStatDisk_%d", i));
      disk.SetName("Store");
      disk.SetType(TPropertyDescriptor::kCheckBox);
      disk.AddOption(parameter.IsStored() ? "1" : "", TString(), 0);
      group.AddDescriptor(disk);
    }
    page.AddGroup(group);
  }
  pages->AddPage(page);
}

void TTavrixPlugin::SwitchStatisticsStorage(const TPropertyRecord& form) {
  // The form posts a Store box for every parameter it shows: an absent box stops storing.
  std::vector<TStorageChange> changes;
  changes.reserve(static_cast<size_t>(GetStatisticsParameterCount()));
  for (int i = 0; i < GetStatisticsParameterCount(); ++i) {
    TStatisticsParameter& parameter = m_parameters[i];
    const uint32_t flags = parameter.GetFlags();
    const bool displayAsked = IsPosted(form, TString::Formatted("chkStatDisplay_%d", i));
    parameter.SetFlags(displayAsked ? flags | TStatisticsParameter::kDisplayed
                                    : flags & ~TStatisticsParameter::kDisplayed);
    changes.push_back(IsPosted(form, TString::Formatted("chkStatDisk_%d", i))
                          ? TStorageChange::kStore
                          : TStorageChange::kStop);
  }
  SwitchStatisticsStorage(changes);
}

void TTavrixPlugin::SwitchStatisticsStorage(const std::vector<TStorageChange>& changes) {
  TPtrArray<TStatisticsParameter*> enable;
  TPtrArray<TStatisticsParameter*> disable;
  TStatisticsParameter* status = nullptr;
  bool statusWasStored = false;
  TStorageChange statusChange = TStorageChange::kKeep;
  // A parameter that needs the status values and stays (or becomes) stored keeps the
  // status series stored with it.
  bool statusNeeded = false;
  for (int i = 0; i < GetStatisticsParameterCount(); ++i) {
    TStatisticsParameter& parameter = m_parameters[i];
    const TStorageChange change = static_cast<size_t>(i) < changes.size()
                                      ? changes[static_cast<size_t>(i)]
                                      : TStorageChange::kKeep;
    const uint32_t flags = parameter.GetFlags();
    if (parameter.GetId() == kStatusId && status == nullptr) {
      status = &parameter;
      statusWasStored = parameter.IsStored();
      statusChange = change;
      continue;
    }
    const bool needsStatus = (flags & TStatisticsParameter::kNeedsStatus) != 0;
    // A parameter with fixed storage has no Store box: no change switches it.
    if ((flags & TStatisticsParameter::kFixedStorage) != 0 || change == TStorageChange::kKeep) {
      if (parameter.IsStored() && needsStatus) statusNeeded = true;
      continue;
    }
    if (change == TStorageChange::kStore) {
      if (!parameter.IsStored()) enable.Add(&parameter);
      if (needsStatus) statusNeeded = true;
    } else if (parameter.IsStored()) {
      disable.Add(&parameter);
    }
  }

  if (status != nullptr && (status->GetFlags() & TStatisticsParameter::kFixedStorage) == 0) {
    const bool statusWanted = statusNeeded || statusChange == TStorageChange::kStore ||
                              (statusChange == TStorageChange::kKeep && statusWasStored);
    IStatisticsCollection* series = GetStatusCollection();
    if (statusWanted && !statusWasStored) {
      // Switched on: open the series first so that the mark is kept.
      status->SetFlags(status->GetFlags() | TStatisticsParameter::kStored);
      status->ApplyStorageFlag();
      if (series != nullptr) series->StoreValue(NowSeconds(), TStatisticsParameter::kStartMark);
    } else if (!statusWanted && statusWasStored) {
      // Switched off: the mark goes in while the series is still open.
      if (series != nullptr) series->StoreValue(NowSeconds(), TStatisticsParameter::kStartMark);
      disable.Add(status);
    }
  }

  if (disable.GetCount() > 0) {
    // What the database holds of the series being closed is written out first.
    if (IStatisticsDatabase* database =
            m_context != nullptr ? m_context->GetStatisticsDatabase() : nullptr) {
      database->Flush(m_context->GetStatisticsFolder());
    }
  }
  for (TStatisticsParameter* parameter : disable) {
    parameter->SetFlags(parameter->GetFlags() & ~TStatisticsParameter::kStored);
    parameter->ApplyStorageFlag();
  }
  for (TStatisticsParameter* parameter : enable) {
    parameter->SetFlags(parameter->GetFlags() | TStatisticsParameter::kStored);
    parameter->ApplyStorageFlag();
  }
}

// ---- Shared fields of the agent classes ----

void TTavrixPlugin::AddPortField(TPropertyGroup& group, const char* name, const char* label) {
  const TString defaultText = LanguageText(kPortNameText);
  group.AddDescriptor(MakeField("txtPortNumber", name != nullptr ? TString(name) : defaultText,
                                label != nullptr ? TString(label) : defaultText,
                                TPropertyDescriptor::kText, 100, 10, 0, TString::Decimal(m_port)));
}

bool TTavrixPlugin::ParsePortField(const TPropertyRecord& form, TString& error, bool store) {
  TString value;
  if (!form.GetValue("txtPortNumber", &value)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  value.Trim();
  if (!store) {
    if (!value.IsNumeric()) {
      error = LanguageText(kPortDigitText);
      return false;
    }
    if (value.IsEmpty()) {
      error = LanguageText(kPortEmptyText);
      return false;
    }
    return true;
  }
  m_port = static_cast<uint32_t>(IntegerValue(value));
  return true;
}

void TTavrixPlugin::AddTelnetField(TPropertyGroup& group) {
  group.AddDescriptor(MakeField("chkTelnet", "Use telnet", "Use telnet protocol instead",
                                TPropertyDescriptor::kCheckBox, 150, 0, 0,
                                m_telnetOption ? "1" : ""));
}

bool TTavrixPlugin::ParseTelnetField(const TPropertyRecord& form, TString&, bool store) {
  // Only the store phase changes the agent: a form refused later must leave it as it was.
  if (!store) return true;
  TString value;
  m_telnetOption = form.GetValue("chkTelnet", &value) && value == "1";
  return true;
}

void TTavrixPlugin::AddIgnoreErrorField(TPropertyGroup& group, bool current) {
  group.AddDescriptor(MakeField("chkIgnoreError", "Ignore open errors",
                                "Ignore errors generated when opening the event log",
                                TPropertyDescriptor::kCheckBox, 150, 0, 0, current ? "1" : ""));
}

bool TTavrixPlugin::ParseIgnoreErrorField(const TPropertyRecord& form, TString&, bool& result,
                                          bool store) {
  if (!store) return true;
  TString value;
  result = form.GetValue("chkIgnoreError", &value) && value == "1";
  return true;
}

void TTavrixPlugin::AddWindowsLogonFields(TPropertyGroup& group, bool blankFields) {
  const TString user = blankFields ? TString() : Text(TText::kUserName);
  const TString password =
      !blankFields && !Text(TText::kPassword).IsEmpty() ? TString(kPasswordPlaceholder) : TString();
  group.AddDescriptor(MakeField(
      "txtWinUser", "Username",
      "Optional Windows username, use if OVT service account doesn't have the necessary "
      "credentials to access the object.",
      TPropertyDescriptor::kText, 100, 30, 1, user));
  group.AddDescriptor(MakeField(
      "txtWinPass", "Password",
      "Optional Windows password, use if OVT service account doesn't have the necessary "
      "credentials to access the object.",
      TPropertyDescriptor::kPassword, 100, 30, 1, password));
}

void TTavrixPlugin::AddLogonFields(TPropertyGroup& group, bool blankFields) {
  const TString user = blankFields ? TString() : Text(TText::kUserName);
  const TString password =
      !blankFields && !Text(TText::kPassword).IsEmpty() ? TString(kPasswordPlaceholder) : TString();
  TPropertyDescriptor& userField =
      group.AddDescriptor(MakeField("txtUser", "Username", "Optional username",
                                    TPropertyDescriptor::kText, 100, 30, 1, user));
  userField.SetHelp("Username");
  TPropertyDescriptor& passwordField =
      group.AddDescriptor(MakeField("txtPass", "Password", "Optional password",
                                    TPropertyDescriptor::kPassword, 100, 30, 1, password));
  passwordField.SetHelp("Password");
}

bool TTavrixPlugin::ParseWindowsLogonFields(const TPropertyRecord& form, TString& error,
                                            bool store) {
  return ParseLogonPair(form, error, store, "txtWinUser", "txtWinPass", TLogonKind::kWindows);
}

bool TTavrixPlugin::ParseServiceLogonFields(const TPropertyRecord& form, TString& error,
                                            bool store) {
  return ParseLogonPair(form, error, store, "txtUser", "txtPass", TLogonKind::kService);
}

bool TTavrixPlugin::ParseHostLogonFields(const TPropertyRecord& form, TString& error,
                                         bool store) {
  return ParseLogonPair(form, error, store, "txtUser", "txtPass", TLogonKind::kHost);
}

bool TTavrixPlugin::ParseLogonPair(const TPropertyRecord& form, TString& error, bool store,
                                   const char* userField, const char* passwordField,
                                   TLogonKind kind) {
  TString user;
  TString password;
  if (!form.GetValue(userField, &user) || !form.GetValue(passwordField, &password)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  // A user name loses its leading blanks, a password its trailing ones.
  user.TrimLeft();
  password.TrimRight();
  if (!store) {
    if (!CheckLogonBreaks(user, password, error)) return false;
    if (kind == TLogonKind::kHost) {
      if (user.IsEmpty()) {
        error = kUserEmpty;
        return false;
      }
      if (password.IsEmpty()) {
        error = kPasswordEmpty;
        return false;
      }
    } else {
      if (user.IsEmpty() && !password.IsEmpty()) {
        error = kUserEmpty;
        return false;
      }
      if (password.IsEmpty() && !user.IsEmpty()) {
        error = kPasswordEmpty;
        return false;
      }
    }
    return kind == TLogonKind::kWindows || CheckLogonLengths(user, password, error);
  }
  // Both blank on the Windows form: the stored credentials stay.
  if (kind == TLogonKind::kWindows && user.IsEmpty() && password.IsEmpty()) return true;
  SetText(TText::kUserName, user);
  if (password != kPasswordPlaceholder) SetText(TText::kPassword, password);
  return true;
}

bool TTavrixPlugin::ReadLogonFields(const TPropertyRecord& form) const {
  TString user;
  TString password;
  if (!form.GetValue("txtUser", &user) || !form.GetValue("txtPass", &password)) return false;
  user.TrimLeft();
  password.TrimRight();
  return !user.IsEmpty() || !password.IsEmpty();
}

}  // namespace ov
