// TAgentValueSet: which of an agent's page values (TTavrixPlugin::FillTemplateValues) a page
// reads. A list page decides it once from the names its rows read, and each agent then builds
// only those: an agent has some sixty values and a list row reads about a dozen, so building
// all of them was most of a large list's cost. A plain value; one thread at a time.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace ov {

class TAgentValueSet {
 public:
  // The values in the order FillTemplateValues appends them; the status history is one entry
  // for all its groups.
  enum TValue {
    kId, kType, kName, kStatus, kManualTest, kNextUpdate, kNextUpdateSeconds, kActive,
    kUpdateInterval, kUserName, kNoAuth, kPassword, kTestTime, kErrorLog, kAlarmCount,
    kAlarmGeneration, kAlarmDelay, kTestCompleted, kIcon, kAlarmList, kRestartList,
    kDirectAlarm, kHasFailed, kHasDependency, kParentName, kParentAddress, kParentId,
    kLogDowntime, kAlarmMessage, kRestartMessage, kAlarmSubject, kRestartSubject,
    kParentActive, kNetworkActive, kNetworkId, kUptime, kUptimeSeconds, kDocPage,
    kUptimeValid, kUptimePercent, kDowntimePercent, kUnknownPercent, kUptimePeriod,
    kDowntimePeriod, kUnknownPeriod, kLogPeriod, kPeriodFrom, kPeriodTo, kLastStatus,
    kStatusHistory, kCount
  };

  // The pair name of each value before the status history, indexed by TValue.
  static constexpr std::string_view kNames[kStatusHistory] = {
      "id", "type", "name", "status", "manualtest", "nextupdate", "nextupdate_seconds",
      "active", "updateinterval", "username", "noauth", "password", "testtime", "errorlog",
      "alarmcount", "alarmgen", "alarmdelay", "testcompleted", "icon", "alarmlist",
      "restartlist", "directalarm", "hasfailed", "hasdependency", "parentname",
      "parentaddress", "parentid", "logdowntime", "alarmmsg", "restartmsg", "alarmsubject",
      "restartsubject", "parentactive", "networkactive", "networkid", "uptime",
      "uptime_seconds", "agentspecific_docpage", "uptimestat_valid",
      "uptimestat_uptime_percent", "uptimestat_downtime_percent", "uptimestat_unknown_percent",
      "uptimestat_uptime_period", "uptimestat_downtime_period", "uptimestat_unknown_period",
      "uptimestat_log_period", "uptimestat_period_from", "uptimestat_period_to",
      "laststatus_s"};

  // Every value: the agent pages and whatever reads values it does not name.
  static TAgentValueSet All() {
    TAgentValueSet set;
    set.m_values.set();
    return set;
  }
  // The values of these pair names; a name the agent does not give (what a list adds itself)
  // is left out, and any name of the status history ("errormsg_0" ...) takes the history.
  static TAgentValueSet Of(std::initializer_list<std::string_view> names) {
    TAgentValueSet set;
    for (const std::string_view name : names) set.Add(name);
    return set;
  }

  void Add(std::string_view name) {
    for (size_t i = 0; i < kStatusHistory; ++i) {
      if (kNames[i] == name) {
        m_values.set(i);
        return;
      }
    }
    if (name.starts_with("errormsg_") || name.starts_with("errortime_") ||
        name.starts_with("errorstatus_")) {
      m_values.set(kStatusHistory);
    }
  }
  bool Has(TValue value) const { return m_values.test(value); }
  int Count() const { return static_cast<int>(m_values.count()); }
  bool HasAny(std::initializer_list<TValue> values) const {
    for (const TValue value : values) {
      if (m_values.test(value)) return true;
    }
    return false;
  }

 private:
  std::bitset<kCount> m_values;
};

}  // namespace ov
