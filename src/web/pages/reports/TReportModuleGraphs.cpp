#include "web/pages/reports/TReportModule.h"

#include "core/IAgentContext.h"
#include "core/IStatisticsDatabase.h"
#include "core/TStatisticsParameter.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

bool TReportModule::GetGraphInputList(TNameValueList& result, TString& /*error*/,
                                      int skipSubTyped, int skipGroupTypes) {
  // The catalogue is built once at start and never changed afterwards: no lock.
  const IStatisticsDatabase* catalogue = m_context.GetAgentContext().GetStatisticsDatabase();
  if (catalogue == nullptr) return true;
  for (int i = 0; i < catalogue->GetParameterTypeCount(); ++i) {
    const TStatisticsParameter& type = *catalogue->GetParameterTypeAt(i);
    if (skipSubTyped != 0 && type.GetSubId() != 0) continue;
    if (skipGroupTypes != 0 && (type.GetFlags() & TStatisticsParameter::kUnlisted) != 0) continue;
    TPropertyRecord record;
    record.AddValue("input_name", TString::Formatted("%s : %s", type.GetGroupName().CStr(),
                                                     type.GetName().CStr()));
    record.AddValue("input_id", static_cast<int>(type.GetId()));
    result.GetRecords().AddTail(std::move(record));
  }
  return true;
}

}  // namespace ov
