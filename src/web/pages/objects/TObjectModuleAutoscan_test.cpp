// The scan operations of the object module with the real scan threads on the module's model
// (TObjectTestModel): two probe kinds of this test that the scan tries, one that connects to
// a port the test listens on (and waits at a gate first, so a scan lasts as long as the test
// wants), one that connects to a port nobody listens on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "platform/TcpStream.h"
#include "testing/THeldLock.h"
#include "testing/TLoopbackListener.h"
#include "testing/TObjectTestModel.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/WaitUntil.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

static bool ConnectsTo(const TString& host, int port) {
  platform::TcpStream connection;
  return !connection.Connect(host.Str(), static_cast<uint16_t>(port),
                             std::chrono::milliseconds(1000));
}

// Answers when its port accepts; every test passes the gate first.
class TAutoscanOpenProbePlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TAutoscanOpenProbePlugin, "TTavrixPlugin")

 public:
  TAutoscanOpenProbePlugin() : TTavrixPlugin(kActive | kAutoScan) { SetTypeName("OpenProbe"); }
  static std::atomic<int> s_port;
  static std::shared_ptr<TScriptedTestPlugin::TGate> s_gate;
  bool Test(bool regular) override {
    TTavrixPlugin::Test(regular);
    s_gate->Pass();
    return ConnectsTo(GetHostAddress(), s_port.load());
  }
};
std::atomic<int> TAutoscanOpenProbePlugin::s_port{0};
std::shared_ptr<TScriptedTestPlugin::TGate> TAutoscanOpenProbePlugin::s_gate =
    std::make_shared<TScriptedTestPlugin::TGate>();

class TAutoscanClosedProbePlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TAutoscanClosedProbePlugin, "TTavrixPlugin")

 public:
  TAutoscanClosedProbePlugin() : TTavrixPlugin(kActive | kAutoScan) {
    SetTypeName("ClosedProbe");
  }
  static std::atomic<int> s_port;
  bool Test(bool regular) override {
    TTavrixPlugin::Test(regular);
    return ConnectsTo(GetHostAddress(), s_port.load());
  }
};
std::atomic<int> TAutoscanClosedProbePlugin::s_port{0};

namespace {

using std::chrono::milliseconds;

constexpr uint32_t kScanLockTimeoutMs = 100;
constexpr const char* kScanRunning = "Autoscan already running";

class TObjectModuleAutoscanTest : public ::testing::Test {
 protected:
  TObjectModuleAutoscanTest() {
    static bool registered = [] {
      GetClassRegistry().Register(TAutoscanOpenProbePlugin::ClassRecord());
      GetClassRegistry().Register(TAutoscanClosedProbePlugin::ClassRecord());
      return true;
    }();
    (void)registered;
    TAutoscanOpenProbePlugin::s_port = m_open.Port();
    {
      // A port that was bound a moment ago and is closed now: a refused connection.
      TLoopbackListener closed;
      TAutoscanClosedProbePlugin::s_port = closed.Port();
    }
    m_gate = std::make_shared<TScriptedTestPlugin::TGate>();
    TAutoscanOpenProbePlugin::s_gate = m_gate;
    m_model.Object("alpha")->SetDestination("127.0.0.1");
  }
  ~TObjectModuleAutoscanTest() override {
    // No scan may outlive the manager's test: open the gate and let every scan end.
    m_gate->Open();
    m_model.Core().GetAutoScan().Cancel();
    EXPECT_TRUE(WaitUntil([&] { return !m_model.Core().GetAutoScan().IsRunning(); },
                          milliseconds(20000)));
    EXPECT_TRUE(WaitUntil([&] { return !m_model.Object("alpha")->IsAutoScanRunning(); },
                          milliseconds(20000)));
  }

  TLoopbackListener m_open;
  std::shared_ptr<TScriptedTestPlugin::TGate> m_gate;
  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), kScanLockTimeoutMs};
};

TEST_F(TObjectModuleAutoscanTest, OneNetworkScanAtATime) {
  m_gate->Close();
  const uint32_t network = m_model.NetworkId(0);
  // Two operators press start at once: one scan, one refusal.
  std::atomic<int> started{0};
  TString errors[2];
  {
    std::jthread first([&] {
      if (m_module.StartObjectAutoscan(errors[0], network, "127.0.0.", "TAutoscanOpenProbePlugin",
                                       251, 251)) {
        ++started;
      }
    });
    std::jthread second([&] {
      if (m_module.StartObjectAutoscan(errors[1], network, "127.0.0.", "TAutoscanOpenProbePlugin",
                                       251, 251)) {
        ++started;
      }
    });
  }
  EXPECT_EQ(started.load(), 1);
  EXPECT_EQ(errors[0].Str() + errors[1].Str(), kScanRunning);

  // A third start while the host waits at the gate leaves the running scan alone.
  ASSERT_TRUE(m_gate->WaitForArrivals(1, milliseconds(10000)));
  TString error;
  EXPECT_FALSE(
      m_module.StartObjectAutoscan(error, network, "10.0.0.", "TAutoscanOpenProbePlugin", 1, 2));
  EXPECT_EQ(error, TString(kScanRunning));

  m_model.Core().GetAutoScan().SetProgress(99.9f);
  int progress = -1;
  TString target;
  TString log;
  error = "";
  EXPECT_TRUE(m_module.GetAutoscanSettings(progress, target, log, error));
  EXPECT_EQ(progress, 99);
  EXPECT_EQ(target, TString("127.0.0."));
  EXPECT_TRUE(error.IsEmpty());

  // Stopped, the scan says so once it has ended.
  EXPECT_TRUE(m_module.CancelAutoscan());
  m_gate->Open();
  EXPECT_TRUE(WaitUntil(
      [&] { return !m_module.GetAutoscanSettings(progress, target, log, error); },
      milliseconds(20000)));
  EXPECT_TRUE(error.IsEmpty());
}

TEST_F(TObjectModuleAutoscanTest, AnAgentScanRunsThenEnds) {
  m_gate->Close();
  const uint32_t alpha = m_model.Object("alpha")->GetId();
  TString error;
  ASSERT_TRUE(m_module.StartAgentAutoscan(alpha, error)) << error.Str();
  TString log;
  EXPECT_EQ(m_module.GetAgentAutoscanStatus(alpha, 0, log, error), 1);
  EXPECT_FALSE(m_module.StartAgentAutoscan(alpha, error));
  EXPECT_EQ(error, TString(kScanRunning));
  // The idle start leaves the running scan alone.
  int count = 7;
  error = "";
  EXPECT_TRUE(m_module.StartAgentAutoscanIfIdle(alpha, count, log, error, 0));
  EXPECT_EQ(count, 0);
  ASSERT_TRUE(m_gate->WaitForArrivals(1, milliseconds(10000)));
  m_gate->Open();

  error = "";
  EXPECT_TRUE(WaitUntil([&] { return m_module.GetAgentAutoscanStatus(alpha, 0, log, error) == 0; },
                        milliseconds(20000)));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_NE(log.Find("<u>OpenProbe detected</u><br>"), -1) << log.Str();
  EXPECT_NE(log.Find("ClosedProbe not detected<br>"), -1) << log.Str();
}

TEST_F(TObjectModuleAutoscanTest, ADeletedHostAndAHeldLock) {
  TString error;
  EXPECT_FALSE(m_module.StartAgentAutoscan(99999, error));
  EXPECT_EQ(error, TString("Object has been deleted"));
  TString log;
  error = "";
  EXPECT_EQ(m_module.GetAgentAutoscanStatus(99999, 0, log, error), 0);
  EXPECT_EQ(error, TString("Object has been deleted"));
  int count = 0;
  error = "";
  EXPECT_FALSE(m_module.StartAgentAutoscanIfIdle(99999, count, log, error, 0));
  EXPECT_EQ(error, TString("Object has been deleted"));

  THeldLock held(m_model.Core().GetModel().GetObjectStore().GetLock());
  const uint32_t alpha = m_model.Object("alpha")->GetId();
  int progress = 0;
  TString target;
  const struct {
    const char* name;
    std::function<bool(TString&)> call;
  } kCases[] = {
      {"network start",
       [&](TString& e) { return m_module.StartObjectAutoscan(e, 1, "127.0.0.", "", 1, 1); }},
      {"network state",
       [&](TString& e) { return m_module.GetAutoscanSettings(progress, target, log, e); }},
      {"agent start", [&](TString& e) { return m_module.StartAgentAutoscan(alpha, e); }},
      {"agent state",
       [&](TString& e) { return m_module.GetAgentAutoscanStatus(alpha, 0, log, e) != 0; }},
      {"idle start",
       [&](TString& e) { return m_module.StartAgentAutoscanIfIdle(alpha, count, log, e, 0); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString text;
    EXPECT_FALSE(c.call(text));
    EXPECT_EQ(text, TString(TObjectModule::kLocked));
  }
  EXPECT_FALSE(m_model.Core().GetAutoScan().IsRunning());
  EXPECT_FALSE(m_model.Object("alpha")->IsAutoScanRunning());
}

}  // namespace
}  // namespace ov
