#include "app/TAppCoreFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/TCLCmd.h"
#include "core/TTavrixCore.h"
#include "clients/TSocket.h"
#include "foundation/TDataFile.h"
#include "foundation/TDataFileBlock.h"
#include "foundation/TFileKey.h"
#include "testing/TNginxPeer.h"
#include "testing/TestDirs.h"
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
  core.GetProgramSettings().SetSyslogServerSettings(true, port, 600);
  core.GetSystemLog().UpdateSyslogServer();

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

// The program's manager keeps the operators' task lists: a settings file's task-list block
// (tasks done and open, item values, a started list) comes back byte for byte from its
// settings save.
TEST(TAppCoreFactoryTest, TaskListsComeBackFromTheSettingsSave) {
  TTempDir root(true);
  for (const char* name : {"www.dat", "resource.lng"}) {
    std::filesystem::copy_file(OV_BINARY_DIR + "/bin/" + name, root.File(name));
  }
  std::ofstream(root.File("init.cfg")) << "webserver_port=" << FindClosedLoopbackPort() << "\n";
  const auto put = [](TDataFile& data, const char* key, uint32_t value) {
    data.BeginEntry(key);
    data.GetFile()->WriteLong(&value);
    data.EndEntry(0, 0);
  };
  const auto text = [](TDataFile& data, const char* key, const char* value) {
    data.BeginEntry(key);
    data.GetFile()->WriteString(TString(value));
    data.EndEntry(0, 0);
  };
  const auto open = [](TDataFile& data, const char* key) {
    data.BeginEntry(key);
    data.EndEntry(0, 0);
    data.BeginSubDir();
  };
  const auto task = [&](TDataFile& data, uint32_t id, const char* what, uint32_t by) {
    open(data, "TAVRIX_TASKI");
    put(data, "TASK_ID", id);
    text(data, "TASK_TEXT", what);
    put(data, "TASK_RID", by);
    text(data, "TASK_RTEXT", by != 0 ? "checked" : "");
    put(data, "TASK_RTIME", by != 0 ? 1714557600 : 0);
    data.EndSubDir();
  };
  {
    TDataFile data{TFileKey()};
    data.Create(TString(root.File("settings.kvd")));
    text(data, "TAVRIX_VERSION", "2.1");
    open(data, "S_TASKMGR");
    open(data, "S_TASKLST");
    text(data, "TASKLIST_N", "Morning round");
    put(data, "TASKLIST_IB", 2);
    for (uint32_t item : {12u, 4u, 9u}) put(data, "TASKLIST_IT", item);
    put(data, "TASKLIST_ID", 7001);
    put(data, "TASKLIST_ST", 0);
    put(data, "TASKLIST_ET", 3600);
    put(data, "TASKLIST_FL", 1);
    task(data, 7002, "Check the backup", 5);
    task(data, 7003, "Read the log", 0);
    data.EndSubDir();
    open(data, "S_TASKLSTR");
    text(data, "TASKLIST_N", "Night round");
    put(data, "TASKLIST_IB", 0);
    put(data, "TASKLIST_ID", 7004);
    put(data, "TASKLIST_ST", 1714550400);
    put(data, "TASKLIST_ET", 86400);
    put(data, "TASKLIST_FL", 7);
    task(data, 7005, "Lock the door", 0);
    data.EndSubDir();
    data.EndSubDir();
    data.Close();
  }
  const auto taskBlock = [&root] {
    TDataFile data{TFileKey()};
    data.Open(TString(root.File("settings.kvd")));
    std::vector<TDataFileBlock> blocks;
    for (TString name = data.GetNext(); !name.IsEmpty(); name = data.GetNext()) {
      if (name == "S_TASKMGR") blocks.push_back(TDataFileBlock::Read(data, name));
    }
    return blocks;
  };
  const std::vector<TDataFileBlock> original = taskBlock();
  ASSERT_EQ(original.size(), 1u);

  TAppCoreFactory factory;
  {
    TTavrixCore core(factory);
    ASSERT_NE(dynamic_cast<TTaskManager*>(core.GetTaskManager()), nullptr);
    ASSERT_TRUE(core.Start());
    auto& tasks = static_cast<TTaskManager&>(*core.GetTaskManager());
    ASSERT_EQ(tasks.GetLists().GetCount(), 1);
    EXPECT_EQ(tasks.GetLists().GetAt(0)->GetStateText(), "Open");
    EXPECT_EQ(tasks.GetStartedLists().GetCount(), 1);
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }
  EXPECT_EQ(taskBlock(), original);
}

}  // namespace
}  // namespace ov
