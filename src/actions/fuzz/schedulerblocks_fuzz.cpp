// Opens arbitrary bytes as a settings file and loads every schedule, scheduled event,
// maintenance window and task-list block in it, as the start-up does, asks each its date
// tests and page values, then saves what was loaded. Only the data file's own errors (TException) may come out;
// anything else is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "actions/TMaintenance.h"
#include "actions/TSchedule.h"
#include "actions/TScheduledEvent.h"
#include "actions/TTaskManager.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "platform/Clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::string pid = std::to_string(::getpid());
  static const std::string path = "/tmp/ov_fuzz_schedulerblocks." + pid;
  static const std::string saved = "/tmp/ov_fuzz_schedulerblocks_saved." + pid;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  const ov::TTime now(1718000000);
  ov::TPtrArray<ov::TRefPtr<ov::TSchedule>> schedules;
  ov::TPtrArray<ov::TRefPtr<ov::TScheduledEvent>> events;
  ov::TPtrArray<ov::TRefPtr<ov::TMaintenance>> windows;
  ov::TTaskManager tasks(ov::platform::Clock::Real());
  try {
    ov::TDataFile file;
    file.Open(path.c_str());
    for (ov::TString name = file.GetNext(); name != ""; name = file.GetNext()) {
      if (name == "SCHED_START") {
        ov::TRefPtr<ov::TSchedule> schedule = ov::MakeRef<ov::TSchedule>();
        schedule->Load(file);
        schedules.Add(schedule);
      } else if (name == "EVENT_START") {
        ov::TRefPtr<ov::TScheduledEvent> event = ov::MakeRef<ov::TScheduledEvent>(now);
        event->Load(file);
        events.Add(event);
      } else if (name == "MAINT_START") {
        ov::TRefPtr<ov::TMaintenance> window = ov::MakeRef<ov::TMaintenance>(now);
        window->Load(file);
        windows.Add(window);
      } else if (name == "S_TASKMGR") {
        tasks.Load(file);
      }
    }
  } catch (const ov::TException&) {
  }
  ov::TTime blockStart(0);
  for (const auto& schedule : schedules) {
    schedule->GetActiveBlock(now, &blockStart);
    schedule->IsInActivePeriod(now);
    schedule->GetPeriodDays();
    ov::TNameValueList values;
    schedule->FillTemplateValuesWithBlocks(values, now, nullptr);
  }
  for (const auto& event : events) {
    event->IsActive(now);
    event->RemoveInvalidReferences(ov::TPtrArray<std::uint32_t>(), ov::TPtrArray<std::uint32_t>());
    ov::TNameValueList values;
    event->FillTemplateValues(values, nullptr, nullptr);
  }
  for (const auto& list : tasks.GetLists()) list->GetStateText();
  for (const auto& window : windows) {
    ov::TNameValueList values;
    window->FillEditTemplateValues(values, now, nullptr);
    window->IsExpired(now);
  }
  ov::TDataFile file;
  file.Create(saved.c_str());
  for (const auto& schedule : schedules) schedule->Save(file);
  for (const auto& event : events) event->Save(file);
  for (const auto& window : windows) window->Save(file);
  tasks.Save(file);
  file.Close();
  return 0;
}
