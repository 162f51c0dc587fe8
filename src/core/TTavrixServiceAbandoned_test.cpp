// A console run whose stop finds a test that hung and was given up: the process ends with
// code 0 once the shutdown has written the log, without destroying the model under the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "core/CTestThread.h"
#include "core/TTavrixCoreRunner.h"
#include "core/TTavrixService.h"
#include "core/TTestRoad.h"
#include "foundation/TWriteGuard.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// The manager as the service runs it, plus one test that hangs, is given up, and then a
// Ctrl+C.
class THungTestCore : public TServiceCore {
 public:
  THungTestCore(TCoreFactory& factory, IServiceStatus& status) : m_runner(factory, &status) {}

  bool Start() override {
    if (!m_runner.Start()) return false;
    std::thread([this] {
      TTavrixCore& core = m_runner.GetCore();
      // Never released: the process ends under the hung test.
      auto* agent = new TScriptedTestPlugin();
      agent->AddRef();
      auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
      gate->Close();
      agent->SetGate(gate);
      {
        TWriteGuard lock(agent->GetLock());
        lock.Lock(TTavrixCore::kLockTimeoutMs);
        core.GetTestRoad().StartTestThread(*agent);
      }
      gate->WaitForArrivals(1, std::chrono::seconds(30));
      {
        TWriteGuard lock(agent->GetLock());
        lock.Lock(TTavrixCore::kLockTimeoutMs);
        core.GetTestRoad().AbandonTestThread(*agent);
      }
      ::kill(::getpid(), SIGINT);
    }).detach();
    return true;
  }
  void Shutdown() override { m_runner.Shutdown(); }
  bool HasAbandonedThreads() const override { return m_runner.HasAbandonedThreads(); }

 private:
  TTavrixCoreRunner m_runner;
};

void RunUntilSigint(const std::string& root) {
  RegisterScriptedTestPlugins(GetClassRegistry());
  TCallRecorder recorder;
  TRecordingCoreFactory parts(recorder);
  TTavrixService::TOptions options;
  options.rootFolder = root;
  TTavrixService service(
      [&parts](IServiceStatus& status) { return std::make_unique<THungTestCore>(parts, status); },
      options);
  char program[] = "orvanta";
  char console[] = "-d";
  char* argv[] = {program, console, nullptr};
  service.ProcessCommandLine(2, argv);
  // Only a run that destroyed its manager comes back here.
  std::exit(3);
}

TEST(TTavrixServiceDeathTest, SigintEndsARunWithAnAbandonedTestWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TTempDir root;
  // Code 3 would mean the run came back and destroyed the manager under the hung test.
  EXPECT_EXIT(RunUntilSigint(root.Path()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ov
