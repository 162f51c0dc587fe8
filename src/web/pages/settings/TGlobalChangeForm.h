// TGlobalChangeForm: the fields of a posted global change (objects and agents chosen, the
// values to give them, the delete boxes), read once from the form's pairs, with the checks
// the apply step makes before anything changes. The page and the data operation read the
// same form through it. A plain value; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TNameValueList.h"
#include "foundation/TString.h"

namespace ov {

struct TGlobalChangeForm {
  // lstActivateObject and lstActivateAgent; any other value leaves the flag.
  static constexpr int kActivate = 1;
  static constexpr int kDeactivate = 2;
  // lstStatMode; any other value keeps the flags.
  static constexpr int kStoreStatistics = 1;
  static constexpr int kStopStatistics = 2;
  static constexpr int kMinInterval = 10;
  static constexpr int kMinGeneration = 1;
  static constexpr int kMinDelay = 30;

  struct TAgentChoice {
    uint32_t objectId;
    uint32_t agentId;
  };

  // ---- Object part; an id of 0 leaves its property unchanged ----
  // Every lstObjects occurrence in form order, as read (0 for the separator rows).
  std::vector<uint32_t> objectIds;
  int operatorGroupId = 0;
  int alarmListId = 0;
  int restartListId = 0;
  int activateObject = 0;
  int networkId = 0;
  bool deleteObjects = false;

  // ---- Agent part ----
  // The lstAgents values "object:agent" with both ids non-zero, in form order; a value
  // without ':' is left out.
  std::vector<TAgentChoice> agents;
  // Trimmed; empty leaves the value.
  TString interval;
  TString generation;
  TString delay;
  int agentAlarmListId = 0;
  int agentRestartListId = 0;
  int activateAgent = 0;
  // Every lstStatStorage occurrence in form order; the first (0 when none).
  std::vector<int> statisticsIds;
  int firstStatisticsId = 0;
  int statMode = kStoreStatistics;
  bool deleteAgents = false;

  static TGlobalChangeForm Read(const TNameValueList& form);

  bool HasObjectChange() const;
  // `forChecks`: the apply step's view, where only a non-zero first statistics id is a change;
  // the data operation counts any statistics id.
  bool HasAgentChange(bool forChecks) const;
  bool HasDelete() const { return deleteObjects || deleteAgents; }
  // The message of the checks (the last failing one; a minimum only while none failed
  // before), empty when the form passes.
  TString Check() const;
  // The number of a text that passed its check.
  static int Value(const TString& text);
};

}  // namespace ov
