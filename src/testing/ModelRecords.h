// Test helper: model records built the way several core tests need them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/TDependencyTree.h"
#include "foundation/TIdCounter.h"
#include "foundation/TRefPtr.h"
#include "model/TAlarmActionList.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "model/TReportInput.h"

namespace ov {

// An empty action list with that id and name.
inline TRefPtr<TAlarmActionList> MakeActionList(uint32_t id, const char* name) {
  TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
  list->SetId(id);
  list->SetName(name);
  return list;
}

// A report with one graph whose inputs show the agents, with fresh ids from the counter.
inline TRefPtr<TReport> MakeReportOfAgents(std::initializer_list<uint32_t> agentIds) {
  TRefPtr<TReport> report = MakeRef<TReport>();
  TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
  graph->SetId(GetIdCounter().NextId());
  for (uint32_t agentId : agentIds) {
    TRefPtr<TReportInput> input = MakeRef<TReportInput>();
    input->SetId(GetIdCounter().NextId());
    input->SetAgentId(agentId);
    graph->AddInput(input);
  }
  report->AddItem(graph);
  return report;
}

// A report of that id and template whose graphs read the given agents, one graph per inner
// list; graph and input ids count up from id * 100.
inline TRefPtr<TReport> MakeReportOfGraphs(uint32_t id, uint32_t templateId,
                                           const std::vector<std::vector<uint32_t>>& graphs) {
  TRefPtr<TReport> report = MakeRef<TReport>();
  report->SetId(id);
  report->SetTemplateId(templateId);
  uint32_t nextId = id * 100;
  for (const std::vector<uint32_t>& agents : graphs) {
    TRefPtr<TReportGraph> graph(new TReportGraph());
    graph->SetId(++nextId);
    for (uint32_t agentId : agents) {
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetId(++nextId);
      input->SetAgentId(agentId);
      graph->AddInput(input);
    }
    report->AddItem(graph);
  }
  return report;
}

// A dependency tree of one level whose nodes test the given agents; node ids count up from
// id * 100.
inline TRefPtr<TDependencyTree> MakeTreeOfAgents(uint32_t id, const char* name,
                                                 const std::vector<uint32_t>& agentIds) {
  TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
  tree->SetId(id);
  tree->SetName(name);
  TRefPtr<TDependencyLevel> level = MakeRef<TDependencyLevel>();
  uint32_t nodeId = id * 100;
  for (uint32_t agentId : agentIds) {
    level->AddNode(MakeRef<TDependencyNode>(++nodeId, 0, agentId).Get());
  }
  tree->AddLevel(level.Get());
  return tree;
}

}  // namespace ov
