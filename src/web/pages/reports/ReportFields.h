// Small readers and addresses the report module's pages and operations share: ids from a
// request or a posted form, decimal texts, the report and graph pages' addresses, and the
// look-up of a report that answers its message when the report is gone. Any thread (the
// look-up under the reports lock).
#pragma once

#include <cstdint>

#include "core/TReportStore.h"
#include "foundation/TNameValueList.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "web/THttpRequest.h"

namespace ov::reportfields {

// A positive id, else 0 (absent, empty, negative).
inline uint32_t ParamId(const THttpRequest& request, const char* name) {
  const int value = request.GetParamInt(name);
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}
inline uint32_t FormId(const TNameValueList& form, const char* name) {
  const int value = form.GetInt(name);
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

inline TString Decimal(uint32_t value) { return TString::Formatted("%u", value); }

inline TString ReportPage(uint32_t reportId) {
  return TString::Formatted("report.report_info.xsi?reportid=%u", reportId);
}
inline TString GraphPage(uint32_t reportId, uint32_t graphId) {
  return TString::Formatted("report.graphinfo.xsi?reportid=%u&graphid=%u", reportId, graphId);
}

// The report of the id, or null with "Report has been deleted" in `error`. Caller: reports
// lock.
inline TRefPtr<TReport> FindReportOrFail(const TReportStore& store, uint32_t reportId,
                                         TString& error) {
  TRefPtr<TReport> report = store.FindReport(reportId);
  if (!report) error = "Report has been deleted";
  return report;
}

}  // namespace ov::reportfields
