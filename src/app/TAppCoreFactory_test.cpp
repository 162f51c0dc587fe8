#include "app/TAppCoreFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/TCLCmd.h"
#include "core/TTavrixCore.h"
#include "clients/TSocket.h"
#include "testing/TTempDir.h"
#include "testing/WaitUntil.h"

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

// The program's manager runs the syslog server: the command interface shows what it took in.
TEST(TAppCoreFactoryTest, DumpSyslogShowsAReceivedMessage) {
  TTempDir root(true);
  TAppCoreFactory factory;
  TTavrixCore core(factory);
  // A port that was free a moment ago.
  TSocket probe;
  ASSERT_TRUE(probe.Create(0, TSocket::kUdp));
  ASSERT_TRUE(probe.Bind(0));
  const uint16_t port = probe.GetLocalPort();
  probe.Close();
  core.SetSyslogServerSettings(true, port, 600);
  core.UpdateSyslogServer();

  TSocket sender;
  ASSERT_TRUE(sender.Create(0, TSocket::kUdp));
  const std::string datagram = "<34>Dec 15 10:00:00 router login failed <for> root";
  std::string dump;
  EXPECT_TRUE(WaitUntil(
      [&] {
        sender.SendTo(datagram.data(), static_cast<int>(datagram.size()), port,
                      TString("127.0.0.1"));
        TCLCmd::TResultLines result;
        core.GetCommandInterface().Parse("dump-syslog 1", "admin", 0, result);
        dump.clear();
        for (const TCLCmd::TResultLine& line : result) dump += line.text.Str() + "\n";
        return dump.find("login failed for root") != std::string::npos;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(200)))
      << dump;
  EXPECT_NE(dump.find("<td>Auth</td><td>Critical</td>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("<td>127.0.0.1</td>"), std::string::npos) << dump;
  EXPECT_NE(dump.find(TString::Formatted("<td>%u</td>", unsigned{sender.GetLocalPort()}).Str()),
            std::string::npos)
      << dump;
  core.Shutdown();
}

}  // namespace
}  // namespace ov
