#include "app/TAppCoreFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/TCLCmd.h"
#include "core/TTavrixCore.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// The program's manager reads this machine's performance data: the command interface's
// status report carries the processor load.
TEST(TAppCoreFactoryTest, StatusReportsTheHostsCpuUsage) {
  TTempDir root(true);
  TAppCoreFactory factory;
  TTavrixCore core(factory);
  ASSERT_NE(core.GetPerfDataReader(), nullptr);
  TCLCmd::TResultLines result;
  core.GetCommandInterface().Parse("status", "admin", 0, result);
  int found = 0;
  for (const TCLCmd::TResultLine& line : result) {
    const std::string text = line.text.Str();
    if (text.rfind("CPU Usage ", 0) != 0) continue;
    ++found;
    EXPECT_NE(text.find(" %(Total)"), std::string::npos) << text;
    const double load = std::stod(text.substr(10));
    EXPECT_GE(load, 0.0);
    EXPECT_LE(load, 100.0);
  }
  EXPECT_EQ(found, 1);
}

// The manager lists the serial ports whose init.cfg device is there, in port order; a
// character device without a serial driver's "type" counts, as a pseudo-terminal does.
TEST(TAppCoreFactoryTest, TheManagerListsTheSerialPortsOfInitCfg) {
  TTempDir root(true);
  {
    std::ofstream init(root.File("init.cfg"));
    for (int n = 1; n <= 8; ++n) {
      init << "com" << n << "=";
      if (n == 2) {
        init << "/dev/null";
      } else if (n == 5) {
        init << "/dev/zero";
      } else {
        init << root.File("no-such-device");
      }
      init << "\n";
    }
  }
  TAppCoreFactory factory;
  TTavrixCore core(factory);
  const TPtrArray<uint32_t>& ports = core.GetComPorts();
  ASSERT_EQ(ports.GetCount(), 2);
  EXPECT_EQ(ports[0], 2u);
  EXPECT_EQ(ports[1], 5u);
}

// The program's manager has the settings module: the object pages' action lists and
// dependency trees come from it.
TEST(TAppCoreFactoryTest, ObjectPagesReachTheSettingsModule) {
  TTempDir root(true);
  TAppCoreFactory factory;
  TTavrixCore core(factory);
  ASSERT_NE(core.GetSettingsModule(), nullptr);
  auto* objects = dynamic_cast<TObjectModule*>(core.GetObjectModule());
  ASSERT_NE(objects, nullptr);
  TNameValueList lists;
  TNameValueList trees;
  TString error;
  EXPECT_TRUE(objects->GetActionLists(lists, 0, error)) << error.Str();
  EXPECT_TRUE(objects->GetDependencyTreeList(trees, 0, error)) << error.Str();
  EXPECT_EQ(trees.GetRecords().GetCount(), 0);
  EXPECT_TRUE(error.IsEmpty());
}

}  // namespace
}  // namespace ov
