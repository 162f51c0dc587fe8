// Benchmark fixture: a manager with networks, hosts and agents of every built kind, and the
// object module over it, made in a temporary root folder that becomes the current directory.
// Statuses spread over ok, failed and alarm, so status groups and icons have work. One per
// benchmark process; not thread-safe.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agents/BuiltAgentClasses.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "testing/TPageCapture.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

// A model size from the environment (OV_BENCH_HOSTS and the like): its positive value, else
// `fallback`.
inline int BenchSizeFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// The main of a benchmark whose model is a global: runs the benchmarks, then `release` ends
// the model before the process's statics go (the manager's shutdown still uses some).
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& release) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  release();
  return 0;
}

struct TObjectModelBench {
  // `name` names the root folder; hosts are "host-0000" ..., agents "agent-00000" ..., the
  // hosts dealt round the networks "net-00" ... (a single network is named "lan").
  TObjectModelBench(const std::string& name, int networks, int objects, int agentsPerObject) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       (name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::filesystem::current_path(root);
    RegisterBuiltAgentClasses(GetClassRegistry());
    core = std::make_unique<TTavrixCore>(factory);
    module = std::make_unique<TObjectModule>(core->GetPageContext());
    TPtrArray<TClassRecord*> kinds;
    TAgentRegistry::ListAgentKinds(GetClassRegistry(), kinds, false);
    {
      TWriteGuard objectLock(core->GetModel().GetObjectStore().GetLock());
      objectLock.Lock(TReadWriteLock::kInfinite);
      std::vector<uint32_t> networkIds;
      for (int n = 0; n < networks; ++n) {
        TRefPtr<TNetwork> network = MakeRef<TNetwork>();
        network->SetName(networks == 1 ? TString("lan") : TString::Formatted("net-%02d", n));
        core->GetModel().GetObjectStore().AddNetwork(network.Get());
        networkIds.push_back(network->GetId());
      }
      for (int i = 0; i < objects; ++i) {
        TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
        object->SetName(TString::Formatted("host-%04d", i));
        object->SetNetworkId(networkIds[static_cast<size_t>(i % networks)]);
        core->GetModel().GetObjectStore().AddNewObject(object.Get());
      }
    }
    int made = 0;
    for (int i = 0; i < objects; ++i) {
      TTavrixObject* object = core->GetModel().GetObjectStore().GetObject(i);
      for (int a = 0; a < agentsPerObject; ++a, ++made) {
        TClassRecord* kind = kinds.GetAt(made % kinds.GetCount());
        TRefPtr<TTavrixPlugin> agent(
            TAgentRegistry::CreateAgent(GetClassRegistry(), kind->className, core.get()));
        agent->SetName(TString::Formatted("agent-%05d", made));
        agent->SetStatus(1 + static_cast<uint32_t>(made % 7 == 0 ? 2 : made % 5 == 0 ? 1 : 0));
        core->GetModel().GetObjectStore().TestObject(object, agent.Get());
      }
    }
  }
  // Makes the operator in the capture's login table and in the model (the object pages look
  // him up there too), logs him in and returns the session id ("" when refused).
  std::string LogIn(TPageCapture& capture, const std::string& name, uint32_t rights) {
    capture.AddOperator(name, "pw", rights);
    {
      TWriteGuard operators(core->GetModel().GetOperatorStore().GetOperatorLock());
      operators.Lock(TReadWriteLock::kInfinite);
      TRefPtr<TOperator> op = MakeRef<TOperator>();
      op->SetUserName(name.c_str());
      op->SetRights(rights);
      core->GetModel().GetOperatorStore().AddOperator(op.Get());
    }
    return capture.LogIn(name, "pw");
  }

  virtual ~TObjectModelBench() {
    module.reset();
    core->Shutdown();
  }

  // How long the module's last data operation held the model lock, in milliseconds.
  double LastLockMs() const {
    return static_cast<double>(module->GetLastModelLockHold().count()) / 1000.0;
  }

  // Times a page: `get` renders it once and answers it (with its status and body). Prints
  // pages per second, the page's size and, as "lock_ms", how long each page's data operation
  // held the model lock. A page not answered 200 ends the run as an error.
  template <typename TGet>
  void TimePages(benchmark::State& state, const TGet& get) {
    double lockMs = 0;
    size_t bytes = 0;
    for (auto _ : state) {
      const auto page = get();
      if (page.status != 200) {
        state.SkipWithError("the page was not rendered");
        return;
      }
      bytes = page.body.size();
      lockMs += LastLockMs();
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lock_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
    state.counters["page_kb"] = static_cast<double>(bytes) / 1024.0;
  }

  // The plain factory, but for a web server a benchmark may hand in (before it calls the
  // manager's web-server slot's Start).
  struct TFactory : TCoreFactory {
    std::unique_ptr<IHttpServer> CreateHttpServer(TTavrixCore& made) override {
      return makeHttpServer ? makeHttpServer(made) : nullptr;
    }
    std::function<std::unique_ptr<IHttpServer>(TTavrixCore&)> makeHttpServer;
  };

  TFactory factory;
  std::unique_ptr<TTavrixCore> core;
  std::unique_ptr<TObjectModule> module;
};

}  // namespace ov
