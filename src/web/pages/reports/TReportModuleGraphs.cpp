// The report module's graph and graph-input operations. Every operation that reads objects
// and reports takes both lists through one guard (which orders them: objects, then reports);
// names of objects, agents and their parameters are read under the object's and then the
// agent's own lock, one object at a time, and a lock not had leaves the names out. What is
// handed out is copied while the locks are held; the settings are marked after release.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/IAgentContext.h"
#include "core/IStatisticsDatabase.h"
#include "core/TModel.h"
#include "core/TObjectStore.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TOperatorStore.h"
#include "core/TReportStore.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TIdCounter.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "model/TReportInput.h"
#include "web/PageUtil.h"
#include "web/WebPageHelpers.h"
#include "web/pages/reports/ReportFields.h"
#include "web/pages/reports/TReportModule.h"

namespace ov {

using namespace reportfields;

namespace {

using TLocks = TListLocks;

constexpr uint16_t kStatusType = 2;
constexpr uint16_t kTestTimeType = 3;

// The names an input's ids lead to in the live model; each only when found (and its locks had).
struct TSeriesNames {
  bool hasObject = false;
  bool hasAgent = false;
  bool hasParameter = false;
  TString object;
  TString agent;
  TString parameter;
  uint32_t objectGroupId = 0;
  // The id of the agent's first parameter with the "needs status" flag, 0 for none.
  uint16_t statusParameterId = 0;
};

// REQUIRES: the objects list lock is held.
TSeriesNames ReadSeriesNames(TModel& model, uint32_t objectId, uint32_t agentId,
                             uint16_t parameterId, uint32_t timeoutMs) {
  TSeriesNames names;
  TTavrixObject* object = model.GetObjectStore().FindObject(objectId);
  if (object == nullptr) return names;
  TReadGuard objectLock(object->GetLock());
  if (!objectLock.Lock(timeoutMs)) return names;
  names.hasObject = true;
  names.object = object->GetName();
  names.objectGroupId = object->GetOperatorGroupId();
  const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
  if (!agent) return names;
  // The agent's name and parameters change under its own lock (its form, its tests).
  TReadGuard agentLock(agent->GetLock());
  if (!agentLock.Lock(timeoutMs)) return names;
  names.hasAgent = true;
  names.agent = agent->GetName();
  if (parameterId <= 0xFF) {
    if (const TStatisticsParameter* parameter =
            agent->FindStatisticsParameter(static_cast<uint8_t>(parameterId))) {
      names.hasParameter = true;
      names.parameter = parameter->GetName();
    }
  }
  if (const TStatisticsParameter* status =
          agent->FindStatisticsParameterByFlag(TStatisticsParameter::kNeedsStatus)) {
    names.statusParameterId = status->GetId();
  }
  return names;
}

// "object - agent - parameter", or "object - agent" without a parameter name.
TString SeriesName(const TSeriesNames& names) {
  if (!names.parameter.IsEmpty()) {
    return TString::Formatted("%s - %s - %s", names.object.CStr(), names.agent.CStr(),
                              names.parameter.CStr());
  }
  return TString::Formatted("%s - %s", names.object.CStr(), names.agent.CStr());
}

// The catalogue's name of a type; false when the catalogue lacks it.
bool CatalogueName(const IStatisticsDatabase* catalogue, uint32_t type, TString& name) {
  if (catalogue == nullptr || type > 0xFF) return false;
  const TStatisticsParameter* entry = catalogue->FindParameterType(static_cast<uint8_t>(type));
  if (entry == nullptr) return false;
  name = entry->GetName();
  return true;
}

// The report's graph item; false with the message of what is missing.
bool FindGraph(const TReportStore& store, uint32_t reportId, uint32_t graphId,
               TRefPtr<TReportGraph>& graph, TString& error) {
  const TRefPtr<TReport> report = FindReportOrFail(store, reportId, error);
  if (!report) return false;
  const TRefPtr<TReportItem> item = report->FindItem(graphId);
  if (!item || item->GetType() != TReportItem::kGraph) {
    error = "Graph has been deleted";
    return false;
  }
  graph = TRefPtr<TReportGraph>(static_cast<TReportGraph*>(item.Get()));
  return true;
}

// The text's leading integer as a form field's value reads (blanks and a sign skipped, 0
// without digits), clamped to an int.
int IntOf(std::string_view text) {
  const std::string copy(text);
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

TString Trimmed(const TNameValueList& form, const char* name) {
  TString text = form.GetText(name);
  text.Trim();
  return text;
}

bool Has(const TNameValueList& form, const char* name) { return form.FindNth(name, 0) != nullptr; }

}  // namespace

bool TReportModule::LockGraph(TListLocks& guard, uint32_t reportId, uint32_t graphId,
                              TRefPtr<TReportGraph>& graph, TString& error) {
  return LockOrFail(guard, m_lockTimeoutMs, error) &&
         FindGraph(m_context.GetModel().GetReportStore(), reportId, graphId, graph, error);
}

bool TReportModule::GetGraphInputList(TNameValueList& result, TString& /*error*/, int skipSubTyped,
                                      int skipGroupTypes) {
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

bool TReportModule::GetGraph(uint32_t reportId, uint32_t graphId, TNameValueList& result,
                             TString& error) {
  const IStatisticsDatabase* catalogue = m_context.GetAgentContext().GetStatisticsDatabase();
  TLocks guard(m_context.GetListLocks(),
               {{TLocks::kObjects, TLocks::kRead}, {TLocks::kReports, TLocks::kRead}});
  TRefPtr<TReportGraph> graph;
  if (!LockGraph(guard, reportId, graphId, graph, error)) return false;
  result.AddPair("graph_footer", graph->GetDescriptionText());
  result.AddPair("graph_header", graph->GetHeading());
  result.AddPair("graph_type", Decimal(graph->GetChartType()));
  result.AddPair("graph_type_s", graph->GetChartTypeText());
  result.AddPair("graph_period", Decimal(graph->GetPeriod()));
  result.AddPair("graph_period_s", graph->GetPeriodText());
  result.AddPair("graph_id", Decimal(graph->GetId()));
  result.AddPair("graph_flags", Decimal(graph->GetFlags()));
  result.AddPair("graph_width", Decimal(graph->GetWidth()));
  result.AddPair("graph_height", Decimal(graph->GetHeight()));
  result.AddPair("graph_datatype", Decimal(graph->GetDataType()));
  result.AddPair("graph_userperiod1", graph->GetPeriodFrom());
  result.AddPair("graph_userperiod2", graph->GetPeriodTo());
  result.AddPair("graph_filtermin", graph->GetFilterMin());
  result.AddPair("graph_filtermax", graph->GetFilterMax());
  result.AddPair("graph_scalemin", graph->GetScaleMin());
  result.AddPair("graph_scalemax", graph->GetScaleMax());
  TString name;
  if (CatalogueName(catalogue, graph->GetDataType(), name)) {
    result.AddPair("graph_datatype_s", name);
  }
  for (int i = 0; i < graph->GetInputCount(); ++i) {
    const TRefPtr<TReportInput> input = graph->GetInput(i);
    TPropertyRecord record;
    record.AddValue("input_id", Decimal(input->GetId()));
    record.AddValue("input_type", Decimal(input->GetInputType()));
    if (CatalogueName(catalogue, input->GetInputType(), name)) {
      record.AddValue("input_type_s", name);
    }
    const TSeriesNames names =
        ReadSeriesNames(m_context.GetModel(), input->GetObjectId(), input->GetAgentId(),
                        input->GetParameterType(), m_lockTimeoutMs);
    if (names.hasObject) record.AddValue("object_name", names.object);
    if (names.hasAgent) record.AddValue("agent_name", names.agent);
    if (names.hasParameter) record.AddValue("record_type", names.parameter);
    result.GetRecords().AddTail(std::move(record));
  }
  return true;
}

bool TReportModule::StoreGraph(const TNameValueList& form, TString& error) {
  const uint32_t reportId = FormId(form, "reportid");
  const uint32_t graphId = FormId(form, "graphid");
  TString footer = Trimmed(form, "txtGraphFooter");
  TString header = Trimmed(form, "txtGraphHeader");
  if (footer.GetLength() > kMaxText) footer = footer.Left(kMaxText);
  if (header.GetLength() > kMaxText) header = header.Left(kMaxText);
  const uint16_t period = static_cast<uint16_t>(form.GetInt("lstPeriod"));
  const uint32_t width = static_cast<uint32_t>(IntOf(Trimmed(form, "txtGraphWidth").View()));
  const uint32_t height = static_cast<uint32_t>(IntOf(Trimmed(form, "txtGraphHeight").View()));
  const uint16_t dataType = static_cast<uint16_t>(form.GetInt("lstDataType"));
  const int option = form.GetInt("btnDataOption");
  uint32_t flags = 0;
  if (Has(form, "chkLegend")) flags |= 0x01;
  if (option == 1) flags |= 0x02;
  if (option == 2) flags |= 0x04;
  if (option == 3) flags |= 0x08;
  if (Has(form, "chkFillGraph")) flags |= 0x10;
  if (Has(form, "chkSumInput")) flags |= 0x20;
  if (Has(form, "chkSumAll")) flags |= 0x40;
  if (Has(form, "chkThreshold")) flags |= 0x80;
  {
    TLocks guard(m_context.GetListLocks(),
                 {{TLocks::kObjects, TLocks::kRead}, {TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    TReportStore& store = m_context.GetModel().GetReportStore();
    const TRefPtr<TReport> report = FindReportOrFail(store, reportId, error);
    if (!report) return false;
    TRefPtr<TReportGraph> graph;
    if (graphId == 0) {
      graph = MakeRef<TReportGraph>();
      graph->SetId(GetIdCounter().NextId());
      report->AddItem(TRefPtr<TReportItem>(graph.Get()));
    } else if (!FindGraph(store, reportId, graphId, graph, error)) {
      return false;
    }
    const uint16_t oldType = graph->GetDataType();
    graph->SetDescriptionText(footer);
    graph->SetHeading(header);
    graph->SetPeriod(period);
    graph->SetWidth(width);
    graph->SetHeight(height);
    graph->SetDataType(dataType);
    graph->SetPeriodFrom(Trimmed(form, "txtUserPeriod1"));
    graph->SetPeriodTo(Trimmed(form, "txtUserPeriod2"));
    graph->SetFilterMin(Trimmed(form, "txtFilterMin"));
    graph->SetFilterMax(Trimmed(form, "txtFilterMax"));
    graph->SetScaleMin(Trimmed(form, "txtScaleMin"));
    graph->SetScaleMax(Trimmed(form, "txtScaleMax"));
    graph->SetFlags(flags);
    if (dataType != oldType) {
      // The series follow the new kind: an agent without it loses its input, the others are
      // renamed; inputs whose object or agent is gone (or locked) stay as they are.
      for (int i = 0; i < graph->GetInputCount();) {
        const TRefPtr<TReportInput> input = graph->GetInput(i);
        const TSeriesNames names = ReadSeriesNames(m_context.GetModel(), input->GetObjectId(),
                                                   input->GetAgentId(), dataType, m_lockTimeoutMs);
        if (!names.hasAgent) {
          ++i;
        } else if (!names.hasParameter) {
          graph->RemoveInput(input->GetId());
        } else {
          input->SetParameterType(dataType);
          input->SetName(SeriesName(names));
          ++i;
        }
      }
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TReportModule::GetInputCandidates(TNameValueList& result, bool ownObjectsOnly,
                                       const TString& operatorLogin, uint32_t reportId,
                                       uint32_t graphId, TString& error) {
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;
  const IStatisticsDatabase* catalogue = m_context.GetAgentContext().GetStatisticsDatabase();
  std::vector<TPropertyRecord> rows;
  {
    TLocks guard(m_context.GetListLocks(),
                 {{TLocks::kObjects, TLocks::kRead}, {TLocks::kReports, TLocks::kRead}});
    TRefPtr<TReportGraph> graph;
    if (!LockGraph(guard, reportId, graphId, graph, error)) return false;
    const uint16_t dataType = graph->GetDataType();
    const TStatisticsParameter* type =
        catalogue != nullptr && dataType <= 0xFF
            ? catalogue->FindParameterType(static_cast<uint8_t>(dataType))
            : nullptr;
    if (type == nullptr) {
      error = kUnknownDataType;
      return false;
    }
    const uint8_t groupType =
        (type->GetFlags() & TStatisticsParameter::kUnlisted) != 0 ? type->GetId() : 0;
    const bool agentSeries = dataType == kStatusType || dataType == kTestTimeType;
    for (const TRefPtr<TTavrixObject>& object :
         m_context.GetModel().GetObjectStore().GetObjects()) {
      if (ownObjectsOnly && std::find(groupIds.begin(), groupIds.end(),
                                      object->GetOperatorGroupId()) == groupIds.end()) {
        continue;
      }
      TPropertyRecord row;
      row.AddValue("object_name", object->GetName());
      row.AddValue("object_id", Decimal(object->GetId()));
      TReadGuard objectLock(object->GetLock());
      if (!objectLock.Lock(m_lockTimeoutMs)) continue;
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        TTavrixPlugin* agent = object->GetAgent(a);
        TReadGuard agentLock(agent->GetLock());
        if (!agentLock.Lock(m_lockTimeoutMs)) continue;
        if (agentSeries) {
          if (graph->FindInputByAgent(agent->GetId())) continue;
          TPropertyRecord child;
          child.AddValue("agent_id", Decimal(agent->GetId()));
          child.AddValue("agent_name", agent->GetName());
          child.AddValue("record_type", Decimal(dataType));
          row.AddChild(child);
          continue;
        }
        TPtrArray<TStatisticsParameter*> parameters;
        agent->FindStatisticsParameters(parameters, static_cast<uint8_t>(dataType), groupType);
        for (const TStatisticsParameter* parameter : parameters) {
          uint32_t position = 0;
          if (graph->FindInputByAgentAndType(agent->GetId(), parameter->GetId(), position)) {
            continue;
          }
          TPropertyRecord child;
          child.AddValue("agent_id", Decimal(agent->GetId()));
          child.AddValue("agent_name", agent->GetName());
          child.AddValue("record_type", Decimal(parameter->GetId()));
          child.AddValue("param_name", parameter->GetName());
          row.AddChild(child);
        }
      }
      if (row.GetChildCount() > 0) rows.push_back(std::move(row));
    }
  }
  AddRecordsSorted(rows, "object_name", result);
  return true;
}

bool TReportModule::GetGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId,
                                  TNameValueList& result, TString& error) {
  const IStatisticsDatabase* catalogue = m_context.GetAgentContext().GetStatisticsDatabase();
  TLocks guard(m_context.GetListLocks(),
               {{TLocks::kObjects, TLocks::kRead}, {TLocks::kReports, TLocks::kRead}});
  TRefPtr<TReportGraph> graph;
  if (!LockGraph(guard, reportId, graphId, graph, error)) return false;
  const TRefPtr<TReportInput> input = graph->FindInput(inputId);
  if (!input) {
    error = "Input has been deleted";
    return false;
  }
  const TSeriesNames names =
      ReadSeriesNames(m_context.GetModel(), input->GetObjectId(), input->GetAgentId(),
                      input->GetParameterType(), m_lockTimeoutMs);
  if (names.hasObject) {
    result.AddPair("input_object_name", names.object);
    if (names.hasAgent) result.AddPair("input_agent_name", names.agent);
  }
  result.AddPair("input_objectid", Decimal(input->GetObjectId()));
  result.AddPair("input_agentid", Decimal(input->GetAgentId()));
  result.AddPair("input_type", Decimal(input->GetInputType()));
  result.AddPair("input_id", Decimal(input->GetId()));
  TString name;
  if (CatalogueName(catalogue, input->GetInputType(), name)) result.AddPair("input_type_s", name);
  return true;
}

bool TReportModule::StoreGraphInput(const TNameValueList& form, bool ownObjectsOnly,
                                    const TString& operatorLogin, TString& error) {
  const uint32_t reportId = FormId(form, "reportid");
  const uint32_t graphId = FormId(form, "graphid");
  const uint32_t inputId = FormId(form, "inputid");
  // "object:agent" or "object:agent:parameter"; a value without ":" changes nothing.
  const std::string choice = form.GetText("lstType").Str();
  const size_t first = choice.find(':');
  const bool chosen = first != std::string::npos;
  uint32_t objectId = 0;
  uint32_t agentId = 0;
  uint16_t parameterId = 0;
  if (chosen) {
    objectId = static_cast<uint32_t>(IntOf(choice.substr(0, first)));
    const std::string rest = choice.substr(first + 1);
    const size_t second = rest.find(':');
    agentId = static_cast<uint32_t>(IntOf(rest.substr(0, second)));
    if (second != std::string::npos) {
      parameterId = static_cast<uint16_t>(IntOf(rest.substr(second + 1)));
    }
  }
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;
  bool changed = false;
  {
    TLocks guard(m_context.GetListLocks(),
                 {{TLocks::kObjects, TLocks::kRead}, {TLocks::kReports, TLocks::kWrite}});
    TRefPtr<TReportGraph> graph;
    if (!LockGraph(guard, reportId, graphId, graph, error)) return false;
    TRefPtr<TReportInput> input;
    if (inputId != 0) {
      input = graph->FindInput(inputId);
      if (!input) {
        error = "Data input has been deleted";
        return false;
      }
    } else if (graph->GetInputCount() >= kMaxGraphInputs) {
      // Counted here as well as on the form: two forms opened at three inputs would
      // otherwise bring the graph to five.
      error = TString::Formatted(kMaxInputsText, kMaxGraphInputs);
      return false;
    }
    const TSeriesNames names = chosen ? ReadSeriesNames(m_context.GetModel(), objectId, agentId,
                                                        parameterId, m_lockTimeoutMs)
                                      : TSeriesNames();
    if (names.hasAgent) {
      if (ownObjectsOnly &&
          std::find(groupIds.begin(), groupIds.end(), names.objectGroupId) == groupIds.end()) {
        error = kNoAccessMessage;
        return false;
      }
      if (!input) {
        input = MakeRef<TReportInput>();
        input->SetId(GetIdCounter().NextId());
      }
      input->SetObjectId(objectId);
      input->SetAgentId(agentId);
      input->SetParameterType(parameterId);
      // Series of objects or agents removed since are cleared, and kept in their places.
      for (int i = 0; i < graph->GetInputCount(); ++i) {
        const TRefPtr<TReportInput> other = graph->GetInput(i);
        if (other.Get() == input.Get()) continue;
        TTavrixObject* object =
            m_context.GetModel().GetObjectStore().FindObject(other->GetObjectId());
        if (object == nullptr) {
          other->Clear();
          continue;
        }
        TReadGuard objectLock(object->GetLock());
        if (objectLock.Lock(m_lockTimeoutMs) && !object->FindAgent(other->GetAgentId())) {
          other->Clear();
        }
      }
      if (graph->GetInputCount() == 0) {
        input->SetInputType(names.statusParameterId != 0 ? names.statusParameterId : kStatusType);
      }
      input->SetName(SeriesName(names));
      if (!graph->FindInput(input->GetId())) graph->AddInput(input);
      changed = true;
    }
  }
  if (changed) m_context.SaveSettings(false);
  return true;
}

bool TReportModule::ChangeGraph(uint32_t reportId, uint32_t graphId, TString& error,
                                const std::function<void(TReportGraph&)>& change) {
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    TRefPtr<TReportGraph> graph;
    if (!LockGraph(guard, reportId, graphId, graph, error)) return false;
    change(*graph);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TReportModule::MoveGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId, bool up,
                                   TString& error) {
  return ChangeGraph(reportId, graphId, error,
                     [&](TReportGraph& graph) { graph.MoveInput(inputId, up); });
}

bool TReportModule::DeleteGraphInput(uint32_t reportId, uint32_t graphId, uint32_t inputId,
                                     TString& error) {
  return ChangeGraph(reportId, graphId, error,
                     [&](TReportGraph& graph) { graph.RemoveInput(inputId); });
}

int TReportModule::GetGraphInputCount(uint32_t reportId, uint32_t graphId, TString& error) {
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  TRefPtr<TReportGraph> graph;
  return LockGraph(guard, reportId, graphId, graph, error) ? graph->GetInputCount() : -1;
}

bool TReportModule::CanAddGraphInput(uint32_t reportId, uint32_t graphId, TString& error) {
  const int count = GetGraphInputCount(reportId, graphId, error);
  if (count < 0) return false;
  if (count >= kMaxGraphInputs) {
    error = TString::Formatted(kMaxInputsText, kMaxGraphInputs);
    return false;
  }
  return true;
}

bool TReportModule::CollectGroupIds(const TString& operatorLogin, std::vector<uint32_t>& ids,
                                    TString& error) {
  TLocks locks(m_context.GetListLocks(),
               {{TLocks::kOperators, TLocks::kRead}, {TLocks::kOperatorGroups, TLocks::kRead}});
  const TOperatorStore& operators = m_context.GetModel().GetOperatorStore();
  const TOperator* op = nullptr;
  if (locks.Lock(m_lockTimeoutMs)) op = operators.FindOperatorByName(operatorLogin.CStr());
  if (op == nullptr) {
    error = kNoUserInformation;
    return false;
  }
  for (int n = 0;; ++n) {
    const TOperatorGroup* group = operators.GetOperatorGroupOfOperator(op->GetId(), n);
    if (group == nullptr) break;
    ids.push_back(group->GetId());
  }
  return true;
}

}  // namespace ov
