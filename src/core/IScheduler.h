// The manager's view of the scheduler: operator schedules, scheduled events and maintenance
// windows. Built with the manager, which gives it its action context; guarded by the manager's
// scheduler lock, which every caller holds (reading or writing as each operation says).
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class IActionContext;
class TDataFile;
class TTavrixObject;

class IScheduler {
 public:
  // Action type of a scheduled event that triggers an agent test; its parameter 0 holds the
  // object id and parameter 1 the agent id as decimal text.
  static constexpr uint32_t kTriggerAgentTest = 20;

  virtual ~IScheduler() = default;

  virtual void SetContext(IActionContext* context) = 0;

  // One pass at the current time (scheduler lock held for writing): runs the due events and
  // enters and leaves the maintenance windows of the given objects.
  virtual void Run(const TPtrArray<TRefPtr<TTavrixObject>>& objects) = 0;
  // The object's in-maintenance flag (scheduler lock held for reading).
  virtual bool IsObjectInMaintenance(const TTavrixObject& object) const = 0;
  // True when an active operator schedule has a rule active now for the operator.
  virtual bool IsOperatorOnDuty(uint32_t operatorId) const = 0;

  // Start-up load: each reads the block of one record from the data file (positioned on its
  // tag) and appends the record without changing its id.
  virtual void LoadSchedule(TDataFile& file) = 0;
  virtual void LoadEvent(TDataFile& file) = 0;
  virtual void LoadMaintenance(TDataFile& file) = 0;
  // Writes every schedule, event and maintenance window as its block; false at the first
  // failure.
  virtual bool Save(TDataFile& file) = 0;

  // The scheduled events, in list order.
  virtual int GetEventCount() const = 0;
  virtual uint32_t GetEventActionType(int index) const = 0;
  // Copy of parameter `param` (0 to 9) of an event.
  virtual TString GetEventParam(int index, int param) const = 0;

  // Removes every object, operator and operator-group id that no longer exists.
  virtual void ValidateReferences() = 0;
  // Every maintenance window drops the object ids that are not in the list.
  virtual void RemoveDeletedObjects(const TPtrArray<uint32_t>& validObjectIds) = 0;
  // Operators not in the list leave the rules of every schedule.
  virtual void RemoveDeletedOperators(const TPtrArray<uint32_t>& validOperatorIds) = 0;
  // Clears the group parameter of mail, SMS and PageGate events that name the group.
  virtual void RemoveGroupFromEvents(uint32_t groupId) = 0;
  // Clears the operator parameter of mail, SMS and PageGate events that name the operator.
  virtual void RemoveOperatorFromEvents(uint32_t operatorId) = 0;

  // Appends a report run to the queue that the passes start one at a time (scheduler lock
  // held for writing); report id 0 queues nothing.
  virtual void QueueReportRun(uint32_t reportId, const TPtrArray<TString>& recipients,
                              const TString& outputDirectory, const TString& ftpHost,
                              const TString& ftpUser, const TString& ftpPassword,
                              uint16_t ftpPort) = 0;
};

}  // namespace ov
