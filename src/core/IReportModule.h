// The manager's view of the page module that serves the report pages. The manager creates it with a
// pointer to itself, hands it to the web server and deletes it at shutdown; the web server
// calls it from its connection threads.
#pragma once

#include <cstdint>

#include "foundation/TNameValueList.h"
#include "foundation/TString.h"

namespace ov {

class IReportModule {
 public:
  // What an operation answers while the report module does not serve it.
  static constexpr const char* kNotAvailable = "The report module is not available";

  virtual ~IReportModule() = default;

  // The settings module's calls; each answers false with kNotAvailable until the report
  // module gives it its body. One record per report (report_name, report_description,
  // report_template_name, report_id, report_template_id), or per statistics value kind
  // (input_name, input_id).
  virtual bool GetReportList(TNameValueList& result, int sortColumn, TString& error);
  virtual bool GetGraphInputList(TNameValueList& result, TString& error, int first, int second);

  // The schedule pages' look-up, under the reports lock (reader, 9000 ms): the report's values
  // (`report_name` among them) into `result`; false with "Report not found" or the lock text
  // in `error`, and kNotAvailable until the report module gives it its body.
  virtual bool GetReport(uint32_t reportId, TNameValueList& result, TString& error);
};

inline bool IReportModule::GetReportList(TNameValueList&, int, TString& error) {
  error = kNotAvailable;
  return false;
}
inline bool IReportModule::GetGraphInputList(TNameValueList&, TString& error, int, int) {
  error = kNotAvailable;
  return false;
}
inline bool IReportModule::GetReport(uint32_t, TNameValueList&, TString& error) {
  error = kNotAvailable;
  return false;
}

}  // namespace ov
