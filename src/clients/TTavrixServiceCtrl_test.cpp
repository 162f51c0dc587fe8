#include "clients/TTavrixServiceCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/TException.h"
#include "testing/TFakeClock.h"
#include "testing/TSystemctlStub.h"

namespace ov {
namespace {

const char* const kShow = "show|--property=LoadState,ActiveState,FreezerState,Job|--|";

class TTavrixServiceCtrlTest : public ::testing::Test {
 protected:
  TTavrixServiceCtrlTest() : m_control("localhost", m_clock) { m_control.OpenManager(); }

  // The text a call throws, or "" when it returns.
  static std::string Thrown(const std::function<void()>& call) {
    try {
      call();
    } catch (const TException& e) {
      return e.GetText().Str();
    }
    return "";
  }

  TSystemctlStub m_stub;
  TFakeClock m_clock;
  TTavrixServiceCtrl m_control;
};

TEST_F(TTavrixServiceCtrlTest, EachOperationRunsExactlyTheseArgumentVectors) {
  static const struct {
    const char* operation;
    const char* stateBefore;
    std::vector<std::string> calls;
  } kCases[] = {
      {"start", "inactive", {"--no-block|start|--|x.service", std::string(kShow) + "x.service"}},
      {"stop", "active", {"--no-block|stop|--|x.service", std::string(kShow) + "x.service"}},
      {"freeze", "active", {"--no-block|freeze|--|x.service", std::string(kShow) + "x.service"}},
      {"thaw", "active", {"--no-block|thaw|--|x.service", std::string(kShow) + "x.service"}},
      {"query", "active", {std::string(kShow) + "x.service"}},
      {"enumerate", "active",
       {"list-units|--type=service|--all|--plain|--no-legend|--no-pager",
        "list-unit-files|--type=service|--no-legend|--no-pager"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.operation);
    m_stub.AddUnit("x.service", c.stateBefore);
    if (std::string(c.operation) == "thaw") m_stub.Set("x.service", "FreezerState", "frozen");
    m_stub.ClearCalls();
    const std::string op = c.operation;
    EXPECT_EQ(Thrown([&] {
                if (op == "start") m_control.StartService("x");
                if (op == "stop") m_control.StopService("x");
                if (op == "freeze") m_control.PauseService("x");
                if (op == "thaw") m_control.ContinueService("x");
                if (op == "query") m_control.QueryServiceState("x");
                if (op == "enumerate") {
                  TPtrArray<TString> names, displayNames;
                  m_control.EnumerateServices(names, displayNames);
                }
              }),
              "");
    EXPECT_EQ(m_stub.Calls(), c.calls);
  }
}

TEST_F(TTavrixServiceCtrlTest, StoppingAStoppedUnitAndStartingARunningOneReturnAtOnce) {
  m_stub.AddUnit("down.service", "inactive");
  m_stub.AddUnit("up.service", "active");
  EXPECT_EQ(Thrown([&] { m_control.StopService("down"); }), "");
  EXPECT_EQ(Thrown([&] { m_control.StartService("up"); }), "");
  EXPECT_EQ(m_clock.SleptMilliseconds(), 0);
  EXPECT_EQ(m_stub.Get("down.service", "ActiveState"), "inactive");
  EXPECT_EQ(m_stub.Get("up.service", "ActiveState"), "active");
}

TEST_F(TTavrixServiceCtrlTest, AUnitHeldActivatingWithoutAJobFailsAfterTheWaitHint) {
  m_stub.AddUnit("slow.service", "inactive");
  m_stub.Set("slow.service", "start-state", "activating");
  EXPECT_EQ(Thrown([&] { m_control.StartService("slow"); }), "The service is starting.");
  EXPECT_EQ(m_clock.SleptMilliseconds(), 5000);
}

TEST_F(TTavrixServiceCtrlTest, AUnitWhoseJobRunsOnUntilItIsActiveReturns) {
  m_stub.AddUnit("busy.service", "inactive");
  m_stub.Set("busy.service", "start-polls", "2");
  EXPECT_EQ(Thrown([&] { m_control.StartService("busy"); }), "");
  // Longer than one wait hint: the job kept the wait going.
  EXPECT_EQ(m_clock.SleptMilliseconds(), 10000);
  EXPECT_EQ(m_control.QueryServiceState("busy"), TTavrixServiceCtrl::kRunning);

  m_stub.Set("busy.service", "stop-polls", "1");
  EXPECT_EQ(Thrown([&] { m_control.StopService("busy"); }), "");
  EXPECT_EQ(m_control.QueryServiceState("busy"), TTavrixServiceCtrl::kStopped);
}

TEST_F(TTavrixServiceCtrlTest, PauseFreezesAndContinueThaws) {
  m_stub.AddUnit("web.service", "active");
  EXPECT_EQ(Thrown([&] { m_control.PauseService("web"); }), "");
  EXPECT_EQ(m_control.QueryServiceState("web"), TTavrixServiceCtrl::kPaused);
  EXPECT_EQ(Thrown([&] { m_control.ContinueService("web"); }), "");
  EXPECT_EQ(m_control.QueryServiceState("web"), TTavrixServiceCtrl::kRunning);
  // A stopped unit cannot be frozen: systemctl's own words.
  m_stub.AddUnit("off.service", "inactive");
  EXPECT_EQ(Thrown([&] { m_control.PauseService("off"); }),
            "Failed to freeze unit off.service: Unit off.service is not active.");
}

TEST_F(TTavrixServiceCtrlTest, StatesOfUnits) {
  static const struct {
    const char* active;
    const char* freezer;
    uint32_t state;
  } kCases[] = {{"active", "running", 4},     {"activating", "running", 2},
                {"reloading", "running", 2},  {"deactivating", "running", 3},
                {"inactive", "running", 1},   {"failed", "running", 1},
                {"active", "frozen", 7},      {"active", "freezing", 6},
                {"active", "thawing", 5},     {"maintenance", "running", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.active) + "/" + c.freezer);
    m_stub.AddUnit("s.service", c.active);
    m_stub.Set("s.service", "FreezerState", c.freezer);
    EXPECT_EQ(m_control.QueryServiceState("s"), c.state);
  }
}

TEST_F(TTavrixServiceCtrlTest, AnUnknownNameThrowsSystemctlsText) {
  EXPECT_EQ(Thrown([&] { m_control.StartService("nope"); }),
            "Failed to start nope.service: Unit nope.service not found.");
  EXPECT_EQ(Thrown([&] { m_control.QueryServiceState("nope"); }),
            "Unit nope.service not found.");
}

TEST_F(TTavrixServiceCtrlTest, NamesThatCouldChangeTheCommandAreRefusedWithoutACall) {
  static const char* const kNames[] = {"a b", "a;b", "$(id)", "-x", "--help", "", "a\nb",
                                       "a/b", "`id`", "a|b"};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string expected = std::string("Invalid service name ") + name;
    EXPECT_EQ(Thrown([&] { m_control.StartService(name); }), expected);
    EXPECT_EQ(Thrown([&] { m_control.StopService(name); }), expected);
    EXPECT_EQ(Thrown([&] { m_control.QueryServiceState(name); }), expected);
  }
  EXPECT_TRUE(m_stub.Calls().empty());
}

TEST_F(TTavrixServiceCtrlTest, UnitNames) {
  static const struct {
    const char* name;
    const char* unit;
  } kCases[] = {{"x", "x.service"},
                {"getty@tty1", "getty@tty1.service"},
                {"cron.service", "cron.service"},
                {"dbus.socket", "dbus.socket"},
                {"foo.bar", "foo.bar.service"},
                {"sys-dev\\x2dsda:1_a", "sys-dev\\x2dsda:1_a.service"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TTavrixServiceCtrl::UnitName(c.name), c.unit);
  }
}

TEST_F(TTavrixServiceCtrlTest, EveryUnitIsEnumeratedWhole) {
  const int kLoaded = 1500;
  const int kInstalledOnly = 500;
  for (int i = 0; i < kLoaded; ++i) {
    m_stub.AddUnit("unit" + std::to_string(i) + ".service", i % 2 ? "active" : "inactive",
                   "Unit number " + std::to_string(i));
  }
  for (int i = 0; i < kInstalledOnly; ++i) {
    const std::string unit = "spare" + std::to_string(i) + ".service";
    m_stub.AddUnit(unit, "inactive", "Spare " + std::to_string(i));
    m_stub.Set(unit, "unloaded", "");
    m_stub.Set(unit, "installed", "");
  }
  m_stub.AddUnit("tpl@.service", "inactive");
  m_stub.Set("tpl@.service", "unloaded", "");
  m_stub.Set("tpl@.service", "installed", "");

  TPtrArray<TString> names, displayNames;
  m_control.EnumerateServices(names, displayNames);
  ASSERT_EQ(names.GetCount(), kLoaded + kInstalledOnly);
  ASSERT_EQ(displayNames.GetCount(), kLoaded + kInstalledOnly);
  int loaded = 0, spare = 0;
  for (int i = 0; i < names.GetCount(); ++i) {
    const std::string name = names.GetAt(i).Str();
    const std::string display = displayNames.GetAt(i).Str();
    if (name.rfind("unit", 0) == 0) {
      ++loaded;
      EXPECT_EQ(display, "Unit number " + name.substr(4, name.size() - 4 - 8));
    } else {
      ++spare;
      EXPECT_EQ(display, "Spare " + name.substr(5, name.size() - 5 - 8));
    }
  }
  EXPECT_EQ(loaded, kLoaded);
  EXPECT_EQ(spare, kInstalledOnly);
}

TEST(TTavrixServiceCtrlHostTest, ARemoteHostIsRefused) {
  TSystemctlStub stub;
  TTavrixServiceCtrl remote("\\\\192.0.2.1");
  EXPECT_EQ(remote.GetHost(), TString("192.0.2.1"));
  try {
    remote.OpenManager();
    ADD_FAILURE() << "opened";
  } catch (const TException& e) {
    EXPECT_EQ(e.GetText(), TString(TTavrixServiceCtrl::kRemoteRefused));
    EXPECT_EQ(e.GetFile(), TString("TTavrixServiceCtrl"));
  }
  TTavrixServiceCtrl local("\\\\127.0.0.1");
  EXPECT_NO_THROW(local.OpenManager());
  EXPECT_TRUE(stub.Calls().empty());
}

}  // namespace
}  // namespace ov
