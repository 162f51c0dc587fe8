// Test helper: model records built the way several core tests need them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "foundation/TIdCounter.h"
#include "foundation/TRefPtr.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "model/TReportInput.h"

namespace ov {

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

}  // namespace ov
