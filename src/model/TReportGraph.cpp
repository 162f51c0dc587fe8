#include "model/TReportGraph.h"

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "model/ReportIdList.h"

namespace ov {

const TDataFileField<TReportGraph> TReportGraph::kFields[15] = {
    {"REPORTG_DESCR", &TReportGraph::m_description},
    {"REPORTG_HEAD", &TReportGraph::m_heading},
    {"REPORTG_ID", &TReportGraph::m_id},
    {"REPORTG_FLAGS", &TReportGraph::m_flags},
    {"REPORTG_TYPE", &TReportGraph::m_chartType},
    {"REPORTG_DTYPE", &TReportGraph::m_dataType},
    {"REPORTG_PERIO", &TReportGraph::m_period},
    {"REPORTG_WIDTH", &TReportGraph::m_width},
    {"REPORTG_HEIGH", &TReportGraph::m_height},
    {"REPORTG_UPER1", &TReportGraph::m_periodFrom},
    {"REPORTG_UPER2", &TReportGraph::m_periodTo},
    {"REPORTG_FMIN", &TReportGraph::m_filterMin},
    {"REPORTG_FMAX", &TReportGraph::m_filterMax},
    {"REPORTG_SMIN", &TReportGraph::m_scaleMin},
    {"REPORTG_SMAX", &TReportGraph::m_scaleMax},
};

TReportGraph::TReportGraph(const TReportGraph& other)
    : TReportItem(kGraph),
      m_flags(other.m_flags),
      m_description(other.m_description),
      m_heading(other.m_heading),
      m_periodFrom(other.m_periodFrom),
      m_periodTo(other.m_periodTo),
      m_period(other.m_period),
      m_chartType(other.m_chartType),
      m_width(other.m_width),
      m_height(other.m_height),
      m_dataType(other.m_dataType),
      m_filterMin(other.m_filterMin),
      m_filterMax(other.m_filterMax),
      m_scaleMin(other.m_scaleMin),
      m_scaleMax(other.m_scaleMax) {
  m_id = GetIdCounter().NextId();
  for (const TRefPtr<TReportInput>& input : other.m_inputs) {
    TRefPtr<TReportInput> copy = MakeRef<TReportInput>(*input);
    copy->SetId(GetIdCounter().NextId());
    m_inputs.Add(copy);
  }
}

TString TReportGraph::GetPeriodText() const {
  switch (m_period) {
    case kUserDefined: {
      TString text = "User defined: " + m_periodFrom;
      if (!m_periodTo.IsEmpty()) text += " - " + m_periodTo;
      return text;
    }
    case kLastDay:
      return "Last day";
    case kLastWeek:
      return "Last week";
    case kLastMonth:
      return "Last month";
    case kCurrentDay:
      return "Current day";
    case kCurrentWeek:
      return "Current week";
    case kCurrentMonth:
      return "Current month";
    case kLastDays:
      return "Offset from creation: " + m_periodFrom + " days";
    default:
      return TString();
  }
}

TString TReportGraph::GetChartTypeText() const {
  if (m_chartType == 1) return "Line chart";
  if (m_chartType == 2) return "Bar chart";
  return TString();
}

TString TReportGraph::ExpandPeriod(const TString& text, const TString& periodText) {
  std::string out;
  const std::string_view in = text.View();
  size_t start = 0;
  for (size_t found = in.find("%P"); found != std::string_view::npos;
       found = in.find("%P", start)) {
    out.append(in.substr(start, found - start));
    out.append(periodText.View());
    start = found + 2;
  }
  out.append(in.substr(start));
  return TString(std::move(out));
}

TRefPtr<TReportInput> TReportGraph::GetInput(int index) const {
  if (index < 0 || index >= m_inputs.GetCount()) return nullptr;
  return m_inputs[index];
}

TRefPtr<TReportInput> TReportGraph::FindInput(uint32_t id) const {
  return reportids::Find(m_inputs, id);
}

TRefPtr<TReportInput> TReportGraph::FindInputByAgent(uint32_t agentId) const {
  for (const TRefPtr<TReportInput>& input : m_inputs) {
    if (input->GetAgentId() == agentId) return input;
  }
  return nullptr;
}

TRefPtr<TReportInput> TReportGraph::FindInputByAgentAndType(uint32_t agentId,
                                                            uint16_t parameterType,
                                                            uint32_t& position) const {
  for (int i = 0; i < m_inputs.GetCount(); ++i) {
    const TRefPtr<TReportInput>& input = m_inputs[i];
    if (input->GetAgentId() == agentId && input->GetParameterType() == parameterType) {
      position = static_cast<uint32_t>(i);
      return input;
    }
  }
  return nullptr;
}

bool TReportGraph::HasInputForObject(uint32_t objectId) const {
  for (const TRefPtr<TReportInput>& input : m_inputs) {
    if (input->GetObjectId() == objectId) return true;
  }
  return false;
}

void TReportGraph::RemoveInput(uint32_t id) { reportids::Remove(m_inputs, id); }

void TReportGraph::MoveInput(uint32_t id, bool up) { reportids::Move(m_inputs, id, up); }

TString TReportGraph::GetDescription(const TParameterName& parameterName) const {
  TString text = "Period: " + GetPeriodText();
  const TString dataType = parameterName ? parameterName(m_dataType) : TString();
  if (!dataType.IsEmpty()) text += " Datatype: " + dataType;
  return text;
}

TString TReportGraph::GetInfoLink(uint32_t reportId) const {
  return TString::Formatted("report.graphinfo.xsi&reportid=%u&graphid=%u", reportId, m_id);
}

TString TReportGraph::GetEditLink(uint32_t reportId) const {
  return TString::Formatted(
      "report.graphprop.xsi?reportid=%u&graphid=%u&lasturl=report.report_info.xsi%%3Freportid=%u",
      reportId, m_id, reportId);
}

void TReportGraph::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields, [&](const TString& name) {
    if (name != TReportInput::kBlockName) return false;
    TRefPtr<TReportInput> input = MakeRef<TReportInput>();
    input->Load(file);
    m_inputs.Add(input);
    return true;
  });
  GetIdCounter().Raise(m_id);
}

bool TReportGraph::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields, [&] {
    for (const TRefPtr<TReportInput>& input : m_inputs) input->Save(file);
  });
  return true;
}

TRefPtr<TReportItem> TReportGraph::CopyWithNewId() const {
  return TRefPtr<TReportItem>(new TReportGraph(*this));
}

}  // namespace ov
