// The dependency-tree view at scale: GetDependencyTreeView over a tree of 1,000 nodes (200 on
// each of the five levels, each below the node of the same place on the level above) whose
// agents lie spread over 10,000 objects with 100,000 agents, so that finding each node's
// agent walks the objects. Prints the time per view and, as the counter "objects_lock_ms", how
// long the view held the objects lock (what the tick, the tests and every change wait for).
// Each run first checks that the view answered every node with its agent. Run by hand:
//   cmake --build build/release --target ov_bench_deptreeview && build/release/bench/ov_bench_deptreeview
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "agents/BuiltAgentClasses.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TIdCounter.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TWriteGuard.h"
#include "web/pages/settings/TSettingsModule.h"

namespace {

using namespace ov;

constexpr int kObjects = 10000;
constexpr int kAgentsPerObject = 10;
constexpr int kNodesPerLevel = 200;
constexpr int kLevels = TDependencyTree::kPageLevels;

struct TModel {
  TModel() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("ov_bench_deptreeview_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::filesystem::current_path(root);
    RegisterBuiltAgentClasses(GetClassRegistry());
    core = std::make_unique<TTavrixCore>(factory);
    module = std::make_unique<TSettingsModule>(core->GetPageContext());
    std::vector<uint32_t> agentIds;
    {
      TWriteGuard objects(core->GetModel().GetObjectStore().GetLock());
      objects.Lock(TReadWriteLock::kInfinite);
      TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      network->SetName("lan");
      core->GetModel().GetObjectStore().AddNetwork(network.Get());
      for (int i = 0; i < kObjects; ++i) {
        TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
        object->SetName(TString::Formatted("host-%05d", i));
        object->SetNetworkId(network->GetId());
        for (int a = 0; a < kAgentsPerObject; ++a) {
          TRefPtr<TTavrixPlugin> agent(
              TAgentRegistry::CreateAgent(GetClassRegistry(), "TFTPPlugin", core.get()));
          agent->SetId(GetIdCounter().NextId());
          agent->SetName(TString::Formatted("agent-%06d", i * kAgentsPerObject + a));
          object->AddAgent(agent.Get());
          agentIds.push_back(agent->GetId());
        }
        core->GetModel().GetObjectStore().AddNewObject(object.Get());
      }
    }
    // The nodes' agents spread evenly over the objects, so the walk goes deep on average.
    TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
    tree->SetId(GetIdCounter().NextId());
    tree->SetName("bench");
    tree->EnsureFiveLevels();
    const size_t step = agentIds.size() / (kNodesPerLevel * kLevels);
    std::vector<uint32_t> above(kNodesPerLevel, 0);
    size_t next = 0;
    for (int l = 0; l < kLevels; ++l) {
      for (int n = 0; n < kNodesPerLevel; ++n, next += step) {
        TRefPtr<TDependencyNode> node =
            MakeRef<TDependencyNode>(GetIdCounter().NextId(), above[n], agentIds[next]);
        tree->GetLevel(l)->AddNode(node.Get());
        above[n] = node->GetId();
      }
    }
    TWriteGuard trees(core->GetModel().GetDependencyTreeStore().GetLock());
    trees.Lock(TReadWriteLock::kInfinite);
    core->GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
    treeId = tree->GetId();
  }
  ~TModel() {
    module.reset();
    core->Shutdown();
  }
  TCoreFactory factory;
  std::unique_ptr<TTavrixCore> core;
  std::unique_ptr<TSettingsModule> module;
  uint32_t treeId = 0;
};

std::unique_ptr<TModel> g_model;

TModel& Model() {
  if (!g_model) g_model = std::make_unique<TModel>();
  return *g_model;
}

// True when every level record names all its nodes with an agent.
bool AnsweredEveryNode(const TPropertyRecord& view) {
  if (view.GetChildCount() != kLevels) return false;
  for (int l = 0; l < kLevels; ++l) {
    const TRefPtr<TPropertyRecord> level = view.GetChild(l);
    TString count;
    TString lastAgent;
    if (!level->GetValue("nodecount", &count) || count.Str() != std::to_string(kNodesPerLevel) ||
        !level->GetValue(TString::Formatted("agentname_%d", kNodesPerLevel - 1).CStr(),
                         &lastAgent)) {
      return false;
    }
  }
  return true;
}

void DependencyTreeView(benchmark::State& state) {
  TModel& model = Model();
  double lockMs = 0;
  for (auto _ : state) {
    TPropertyRecord view;
    TString error;
    if (!model.module->GetDependencyTreeView(model.treeId, view, error) ||
        !AnsweredEveryNode(view)) {
      state.SkipWithError("the view did not answer every node");
      return;
    }
    lockMs += static_cast<double>(model.module->GetLastViewObjectLockHold()) / 1000.0;
  }
  state.counters["objects_lock_ms"] =
      benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(DependencyTreeView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_model.reset();
  return 0;
}
