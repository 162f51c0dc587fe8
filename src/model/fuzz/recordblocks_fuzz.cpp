// Opens arbitrary bytes as a settings file and loads every action-list, report and report
// template block in it, as the start-up does, then saves what was loaded. Only the data file's
// own errors (TException) may come out; anything else is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "model/TAlarmActionList.h"
#include "model/TReport.h"
#include "model/TReportTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::string pid = std::to_string(::getpid());
  static const std::string path = "/tmp/ov_fuzz_recordblocks." + pid;
  static const std::string saved = "/tmp/ov_fuzz_recordblocks_saved." + pid;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  ov::TAlarmActionList list;
  ov::TReport report;
  ov::TReportTemplate reportTemplate;
  try {
    ov::TDataFile file;
    file.Open(path.c_str());
    for (ov::TString name = file.GetNext(); name != ""; name = file.GetNext()) {
      if (name == ov::TAlarmActionList::kBlockName) {
        list.Load(file);
      } else if (name == ov::TReport::kBlockName) {
        report.Load(file);
      } else if (name == ov::TReportTemplate::kBlockName) {
        reportTemplate.Load(file);
      }
    }
  } catch (const ov::TException&) {
  }
  ov::TDataFile file;
  file.Create(saved.c_str());
  list.Save(file);
  report.Save(file);
  reportTemplate.Save(file);
  file.Close();
  return 0;
}
