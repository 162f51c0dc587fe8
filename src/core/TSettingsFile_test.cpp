// TSettingsFile, through a whole manager: load with its fall-backs, the layout of a save, the
// delayed write with its change counter, failed and interrupted writes, backups on a fake
// clock, the stop's save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixLogODBC.h"
#include "core/TTavrixObject.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TDataFile.h"
#include "foundation/TDataFileBlock.h"
#include "foundation/TFileKey.h"
#include "foundation/TIdCounter.h"
#include "foundation/TWriteGuard.h"
#include "testing/TCallRecorder.h"
#include "testing/TFailingFileSystem.h"
#include "testing/TFakeClock.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Bytes = std::vector<char>;

// The recording parts with the test's file system.
class TSettingsFactory : public TRecordingCoreFactory {
 public:
  TSettingsFactory(TCallRecorder& recorder, TFailingFileSystem& fileSystem)
      : TRecordingCoreFactory(recorder), m_fileSystem(fileSystem) {}
  platform::FileSystem& GetFileSystem() override { return m_fileSystem; }

 private:
  TFailingFileSystem& m_fileSystem;
};

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

mode_t Mode(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(0, ::stat(path.c_str(), &info)) << path;
  return info.st_mode & 07777;
}

std::string LocalDate(std::time_t when, const char* format) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char buffer[64];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

// The top-level entry names of a settings file, the magic entry left out.
std::vector<std::string> TopLevelNames(const std::string& path) {
  TDataFile data{TFileKey()};
  data.Open(TString(path));
  std::vector<std::string> names;
  for (TString name = data.GetNext(); !name.IsEmpty(); name = data.GetNext()) {
    names.push_back(name.Str());
  }
  data.Close();
  if (!names.empty()) names.erase(names.begin());
  return names;
}

class TSettingsFileTest : public ::testing::Test {
 protected:
  TSettingsFileTest()
      : m_root(true), m_factory(m_recorder, m_fileSystem) {
    std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/resource.lng",
                               m_root.File("resource.lng"));
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterScriptedTestPlugins(GetClassRegistry()); });
  }

  // Appends `count` objects of `agents` scripted agents each, named "<prefix> <n>".
  static void AddObjects(TTavrixCore& core, const char* prefix, int count, int agents) {
    TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
    for (int i = 0; i < count; ++i) {
      const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
      object->SetName(TString::Formatted("%s %d", prefix, i));
      object->SetDestination(TString::Formatted("192.0.2.%d", i % 250));
      for (int j = 0; j < agents; ++j) {
        const TRefPtr<TScriptedTestPlugin> agent = MakeRef<TScriptedTestPlugin>();
        agent->SetName(TString::Formatted("agent %d", j));
        object->AddAgent(agent.Get());
      }
      core.GetModel().GetObjectStore().AddNewObject(object.Get());
    }
  }

  // Every object's name starts with the prefix and holds `agents` agents.
  static bool ObjectsAre(TTavrixCore& core, const std::string& prefix, int count, int agents) {
    if (core.GetModel().GetObjectStore().GetObjectCount() != count) return false;
    for (int i = 0; i < count; ++i) {
      TTavrixObject* object = core.GetModel().GetObjectStore().GetObject(i);
      if (object->GetName().Str() != prefix + " " + std::to_string(i)) return false;
      if (object->GetAgentCount() != agents) return false;
    }
    return true;
  }

  std::unique_ptr<TTavrixCore> MakeCore() {
    auto core = std::make_unique<TTavrixCore>(m_factory);
    core->SetClock(m_clock);
    core->GetSystemLog().SetLogObserver([this](const TString& text, uint32_t) {
      std::lock_guard lock(m_logMutex);
      m_log.push_back(text.Str());
    });
    return core;
  }

  // A manager that read the folder's settings (start steps 1 to 5 and the rest of Start).
  std::unique_ptr<TTavrixCore> StartCore() {
    auto core = MakeCore();
    EXPECT_TRUE(core->Start());
    return core;
  }

  // Writes a settings file with the given proxy address and port and returns its bytes.
  Bytes SaveModel(const char* proxy, uint32_t port) {
    auto core = MakeCore();
    core->GetProgramSettings().SetProxyAddress(proxy);
    core->GetProgramSettings().SetProxyPort(port);
    core->SaveSettings(false);
    EXPECT_TRUE(core->SaveSettings(true));
    return ReadBytes(File("settings.kvd"));
  }

  bool Logged(const std::string& part) const {
    std::lock_guard lock(m_logMutex);
    for (const std::string& line : m_log) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::string File(const char* name) const { return m_root.File(name); }
  bool Exists(const char* name) const { return std::filesystem::exists(File(name)); }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TFakeClock m_clock{1700000000};
  TFailingFileSystem m_fileSystem;
  TSettingsFactory m_factory;
  mutable std::mutex m_logMutex;  // the tick thread logs backups while the test reads
  std::vector<std::string> m_log;
};

TEST_F(TSettingsFileTest, NoFileStartsWithDefaultsAndWritesNothing) {
  auto core = StartCore();
  EXPECT_TRUE(core->GetSettingsFile().WereSettingsLoadedWhole());
  EXPECT_EQ("login", core->GetProgramSettings().GetTelnetLoginPrompts().Str());
  EXPECT_EQ(TString(), core->GetProgramSettings().GetProxyAddress());
  EXPECT_FALSE(core->AreSettingsChanged());
  EXPECT_FALSE(Logged("Cannot read the settings file"));
  // The validation made the default group with its administrator, in memory only.
  ASSERT_EQ(1, core->GetModel().GetOperatorStore().GetOperatorGroupCount());
  EXPECT_EQ("Admin", core->GetModel().GetOperatorStore().GetOperatorGroup(0)->GetName().Str());
  EXPECT_EQ(core->GetModel().GetOperatorStore().GetOperatorGroup(0)->GetId(),
            core->GetModel().GetOperatorStore().GetDefaultOperatorGroupId());
  EXPECT_EQ(1, core->GetModel().GetOperatorStore().GetOperatorCount());
  ASSERT_EQ(1, core->GetModel().GetObjectStore().GetNetworkCount());
  EXPECT_EQ("Default network", core->GetModel().GetObjectStore().GetNetwork(0)->GetName().Str());
  EXPECT_EQ(core->GetModel().GetObjectStore().GetNetwork(0)->GetId(),
            core->GetModel().GetObjectStore().GetDefaultNetworkId());
  core.reset();
  EXPECT_FALSE(Exists("settings.kvd"));
  EXPECT_FALSE(Exists("settings.bak"));
}

TEST_F(TSettingsFileTest, SaveWritesTheLayoutInOrderWithCopiesAndModes) {
  std::ofstream(File("jelm.dat")) << "user=admin\npass=secret\n";
  std::ofstream(File("settings.tmp")) << "left over";
  auto core = MakeCore();
  core->SaveSettings(false);
  ASSERT_TRUE(core->SaveSettings(true));

  const std::vector<std::string> expected = {
      "TAVRIX_VERSION", "DEF_PROXYA", "DEF_PROXYP", "ODBC_LOG", "FILE_LOG", "EVENT_LOG",
      "SYS_LOG", "TAVRIX_LIST_DEF", "NW_DEF_ID", "REPORTT_DID", "TAVRIX_OP_DEF",
      "MISC_ERROR_F", "MISC_RESTART_F", "MISC_ACK_F", "MISC_ERROR_HF", "MISC_RESTART_HF",
      "MISC_ACK_HF", "MISC_LOGINTXT", "MISC_TNETLP", "MISC_TNETPP", "MISC_TNETCP",
      "MISC_TNETES", "MISC_BKLAST", "MISC_BKUSE", "MISC_BKINTVL", "SRVTL_PORT",
      "SRVXML_PORT", "SRVXML_FLAG", "SRVSMTP_PORT", "SRVSYSLOG_FL", "SRVSYSLOG_PR",
      "SRVSYSLOG_TTL", "TAVRIX_SPN", "TAVRIX_SPP", "TAVRIX_SPT",
      // The ODBC log's and the syslog client's blocks; the recording scheduler and task
      // manager write none.
      "TAVRIX_LOGODBC", "SYSLOG_CLIENT",
      "MISC_STATSAVE", "MISC_IPFILTER", "MISC_HTTPREFR", "MISC_GSMPORTS", "MISC_GSMPIN",
      "MISC_TI_DEF", "MISC_AD_DEF", "MISC_AG_DEF", "MISC_SMTP_DEF", "MISC_SMTP_2",
      "MISC_MAIL_RET", "PG_METHOD", "PG_POLLDIR", "PG_HOST", "TAVRIX_TFL", "TAVRIX_AFL",
      "TAVRIX_SFL", "SRVXML_KEY", "SRVXML_HOSTS"};
  EXPECT_EQ(expected, TopLevelNames(File("settings.kvd")));
  EXPECT_EQ(ReadBytes(File("settings.kvd")), ReadBytes(File("settings.bak")));
  EXPECT_FALSE(Exists("jelm.dat"));
  EXPECT_FALSE(Exists("settings.tmp"));
  EXPECT_FALSE(Exists("settings.new"));
  EXPECT_FALSE(Exists("settings.bak.new"));
  EXPECT_EQ(0600u, Mode(File("settings.kvd")));
  EXPECT_EQ(0600u, Mode(File("settings.bak")));
  EXPECT_FALSE(core->AreSettingsChanged());

  TDataFile data{TFileKey()};
  data.Open(TString(File("settings.kvd")));
  data.GetNext();
  ASSERT_EQ("TAVRIX_VERSION", data.GetNext().Str());
  TString version;
  data.GetFile()->ReadString(&version);
  EXPECT_EQ("2.1", version.Str());
}

TEST_F(TSettingsFileTest, SaveWithNothingMarkedWritesNothing) {
  std::ofstream(File("jelm.dat")) << "user=admin\n";
  auto core = MakeCore();
  EXPECT_TRUE(core->SaveSettings(true));
  EXPECT_FALSE(Exists("settings.kvd"));
  EXPECT_TRUE(Exists("jelm.dat"));
}

TEST_F(TSettingsFileTest, ValuesComeBackWithTheLoadFixUps) {
  {
    auto core = MakeCore();
    core->GetProgramSettings().SetProxyAddress("proxy.example");
    core->GetProgramSettings().SetProxyPort(3128);
    core->GetProgramSettings().SetBackupSettings(false, 12);
    core->GetProgramSettings().SetServiceProviderContact("Contact");
    core->GetProgramSettings().SetSyslogServerSettings(true, 1514, 77);
    core->GetSystemLog().GetLog().SetSysLogOn(true);
    ASSERT_NE(core->GetSystemLog().GetOdbcLog(), nullptr);
    core->GetSystemLog().GetOdbcLog()->SetDataSource("Server");
    core->GetSystemLog().GetOdbcLog()->SetDatabase("LOGS");
    core->GetSystemLog().GetOdbcLog()->SetUser("admin");
    core->GetSystemLog().GetOdbcLog()->SetPassword("pw");
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  auto core = MakeCore();
  ASSERT_TRUE(core->Start());
  EXPECT_EQ("proxy.example", core->GetProgramSettings().GetProxyAddress().Str());
  EXPECT_EQ(3128u, core->GetProgramSettings().GetProxyPort());
  EXPECT_FALSE(core->GetProgramSettings().AreBackupsOn());
  EXPECT_EQ(12u, core->GetProgramSettings().GetBackupInterval());
  EXPECT_TRUE(core->GetProgramSettings().IsSyslogServerOn());
  EXPECT_TRUE(core->GetSystemLog().GetLog().IsSysLogOn());
  ASSERT_NE(core->GetSystemLog().GetOdbcLog(), nullptr);
  EXPECT_EQ("DSN=Server;UID={admin};PWD={pw}", core->GetSystemLog().GetOdbcLog()->GetConnectString().Str());
  EXPECT_EQ("LOGS", core->GetSystemLog().GetOdbcLog()->GetDatabase().Str());
  EXPECT_FALSE(core->AreSettingsChanged());
  // The syslog client's block was read (the recording factory makes none of these parts
  // except the scheduler and task manager, which had no block to read).
}

// The syslog client's block goes through the log destination's own settings operations.
TEST_F(TSettingsFileTest, SyslogClientSettingsComeBack) {
  class TSyslogFactory : public TSettingsFactory {
   public:
    using TSettingsFactory::TSettingsFactory;
    std::unique_ptr<ISyslogDestination> CreateSyslogClient(TTavrixCore&) override {
      auto client = std::make_unique<TTavrixSyslogClient>();
      made = client.get();
      return client;
    }
    TTavrixSyslogClient* made = nullptr;
  };
  TSyslogFactory factory(m_recorder, m_fileSystem);
  {
    TTavrixCore core(factory);
    ASSERT_NE(factory.made, nullptr);
    factory.made->SetHost("127.0.0.1");
    factory.made->SetPort(1514);
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
  }
  const std::vector<std::string> names = TopLevelNames(File("settings.kvd"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "SYSLOG_CLIENT"), 1);
  TTavrixCore core(factory);
  ASSERT_TRUE(core.Start());
  EXPECT_EQ(factory.made->GetHost().Str(), "127.0.0.1");
  EXPECT_EQ(factory.made->GetPort(), 1514u);
}

// A manager built without scheduler, task manager, ODBC log and syslog client keeps the blocks
// of those parts as they were and writes them back where the parts would.
TEST_F(TSettingsFileTest, BlocksOfAbsentPartsAreKeptInTheirPlaces) {
  class TBareFactory : public TSettingsFactory {
   public:
    using TSettingsFactory::TSettingsFactory;
    std::unique_ptr<IScheduler> CreateScheduler(TTavrixCore&) override { return nullptr; }
    std::unique_ptr<ITaskManager> CreateTaskManager(TTavrixCore&) override { return nullptr; }
    std::unique_ptr<IOdbcLogDestination> CreateOdbcLog(TTavrixCore&) override { return nullptr; }
    std::unique_ptr<ISyslogDestination> CreateSyslogClient(TTavrixCore&) override {
      return nullptr;
    }
  };
  static const struct {
    const char* name;
    const char* text;
    bool subDir;
  } kBlocks[] = {
      {"SCHED_START", "first schedule", true},  {"SCHED_START", "second", true},
      {"EVENT_START", "event", true},           {"MAINT_START", "window", true},
      {"TAVRIX_LOGODBC", "dsn=odbc; x", false}, {"SYSLOG_CLIENT", "", true},
      {"S_TASKMGR", "tasks of eleven", true},
  };
  {
    TDataFile data{TFileKey()};
    data.Create(TString(File("settings.kvd")));
    data.BeginEntry("TAVRIX_VERSION");
    data.GetFile()->WriteString("2.1");
    data.EndEntry(0, 0);
    uint32_t n = 1;
    for (const auto& block : kBlocks) {
      data.BeginEntry(block.name);
      if (*block.text != '\0') data.GetFile()->WriteString(block.text);
      data.EndEntry(n, n + 100);
      if (block.subDir) {
        data.BeginSubDir();
        data.BeginEntry("TAVRIX_IP");
        data.GetFile()->WriteString("192.0.2.7");
        data.EndEntry(0, 0);
        data.BeginEntry("TAVRIX_PORT");
        data.GetFile()->WriteLong(&n);
        data.EndEntry(0, 0);
        data.EndSubDir();
      }
      ++n;
    }
    data.Close();
  }
  const auto readBlocks = [](const std::string& path) {
    std::vector<TDataFileBlock> blocks;
    TDataFile data{TFileKey()};
    data.Open(TString(path));
    for (TString name = data.GetNext(); !name.IsEmpty(); name = data.GetNext()) {
      for (const auto& block : kBlocks) {
        if (name == block.name) {
          blocks.push_back(TDataFileBlock::Read(data, name));
          break;
        }
      }
    }
    return blocks;
  };
  const std::vector<TDataFileBlock> original = readBlocks(File("settings.kvd"));
  ASSERT_EQ(original.size(), std::size(kBlocks));

  TBareFactory factory(m_recorder, m_fileSystem);
  {
    TTavrixCore core(factory);
    core.SetClock(m_clock);
    core.GetSystemLog().SetLogObserver([this](const TString& text, uint32_t) {
      std::lock_guard lock(m_logMutex);
      m_log.push_back(text.Str());
    });
    ASSERT_TRUE(core.Start());
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
  }
  EXPECT_TRUE(Logged("Settings blocks kept unchanged, their part is not running: SCHED_START, "
                     "EVENT_START, MAINT_START, TAVRIX_LOGODBC, SYSLOG_CLIENT, S_TASKMGR"));

  // Every block byte for byte, user values and sub-entries included, in the file's order.
  EXPECT_EQ(readBlocks(File("settings.kvd")), original);
  // In their places: the scheduler's blocks right after the leading values, the others
  // together where the ODBC log, the syslog client and the task manager write theirs.
  const std::vector<std::string> names = TopLevelNames(File("settings.kvd"));
  const auto at = [&names](const char* name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  ASSERT_LT(at("S_TASKMGR"), static_cast<long>(names.size()));
  EXPECT_EQ(at("SCHED_START"), at("TAVRIX_SPT") + 1);
  EXPECT_EQ(at("EVENT_START"), at("SCHED_START") + 2);
  EXPECT_EQ(at("MAINT_START"), at("EVENT_START") + 1);
  EXPECT_EQ(at("SYSLOG_CLIENT"), at("TAVRIX_LOGODBC") + 1);
  EXPECT_EQ(at("S_TASKMGR"), at("SYSLOG_CLIENT") + 1);
  EXPECT_LT(at("S_TASKMGR"), at("MISC_STATSAVE"));

  // A second start and save keeps them again.
  {
    TTavrixCore core(factory);
    core.SetClock(m_clock);
    ASSERT_TRUE(core.Start());
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
  }
  EXPECT_EQ(readBlocks(File("settings.kvd")), original);
}

// The web server's threads read the login text and the client filter while a save runs, and
// the settings pages change them; the save reads them under their mutex (checked by the thread
// sanitizer run).
TEST_F(TSettingsFileTest, WebTextsAreSavedWhileTheWebServerUsesThem) {
  auto core = MakeCore();
  std::atomic<bool> stop{false};
  std::atomic<int> changes{0};
  std::thread pages([&] {
    for (int i = 0; !stop.load(); ++i) {
      core->GetProgramSettings().SetLoginText(TString::Formatted("notice %d", i));
      core->GetProgramSettings().SetIpFilter(TString::Formatted("192.0.2.%d", i % 250));
      (void)core->GetProgramSettings().GetLoginText();
      ++changes;
    }
  });
  while (changes.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 3; ++i) {
    core->SaveSettings(false);
    EXPECT_TRUE(core->SaveSettings(true));
  }
  stop = true;
  pages.join();
  core->GetProgramSettings().SetLoginText("Welcome");
  core->GetProgramSettings().SetIpFilter("127.0.0.1");
  core->SaveSettings(false);
  ASSERT_TRUE(core->SaveSettings(true));
  core.reset();
  core = StartCore();
  EXPECT_EQ(core->GetProgramSettings().GetLoginText().Str(), "Welcome");
  EXPECT_EQ(core->GetProgramSettings().GetIpFilter().Str(), "127.0.0.1");
}

// An agent class that counts its living instances.
class TCountedPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TCountedPlugin, "TTavrixPlugin")

 public:
  TCountedPlugin() { ++live; }
  ~TCountedPlugin() override { --live; }
  static inline std::atomic<int> live{0};
};

// An object whose block breaks after one of its agents was read is dropped with the agent:
// they hold each other, so the object has to let the agent go.
TEST_F(TSettingsFileTest, ObjectBrokenAfterItsAgentIsDroppedWithIt) {
  static std::once_flag registered;
  std::call_once(registered, [] { GetClassRegistry().Register(TCountedPlugin::ClassRecord()); });
  {
    TDataFile data{TFileKey()};
    data.Create(TString(File("settings.kvd")), 2);
    data.BeginEntry("TAVRIX_OBJECT");
    data.EndEntry(0, 0);
    data.BeginSubDir();
    data.BeginEntry(TTavrixObject::kAgentTag);
    data.GetFile()->WriteString("TCountedPlugin");
    data.EndEntry(0, 0);
    data.BeginSubDir();
    data.BeginEntry("PLUGIN_NAME");
    data.GetFile()->WriteString("ping");
    data.EndEntry(0, 0);
    data.EndSubDir();
    // A name whose stored length runs far past the end of the file.
    data.BeginEntry("OBJECT_NAME");
    const uint32_t length = 0x7FFFFFF0;
    data.GetFile()->WriteLong(&length);
    data.EndEntry(0, 0);
    data.EndSubDir();
    data.Close();
  }
  auto core = StartCore();
  EXPECT_FALSE(core->GetSettingsFile().WereSettingsLoadedWhole());
  EXPECT_EQ(core->GetModel().GetObjectStore().GetObjectCount(), 0);
  EXPECT_EQ(TCountedPlugin::live.load(), 0);
}

TEST_F(TSettingsFileTest, StoredTextsAreTrimmedOrDefaulted) {
  {
    TDataFile data{TFileKey()};
    data.Create(TString(File("settings.kvd")), 2);
    const auto text = [&](const char* key, const char* value) {
      data.BeginEntry(key);
      data.GetFile()->WriteString(value);
      data.EndEntry(0, 0);
    };
    text("MISC_TNETES", "");
    text("MISC_TNETLP", "");
    text("MISC_LOGINTXT", " \t welcome \r\n");
    text("MISC_ERROR_F", "  \n ");
    text("MISC_ACK_HF", " subject ");
    text("UNKNOWN_KEY", "ignored");
    data.Close();
  }
  auto core = StartCore();
  EXPECT_TRUE(core->GetSettingsFile().WereSettingsLoadedWhole());
  EXPECT_EQ("login", core->GetProgramSettings().GetTelnetLoginPrompts().Str());
  // Saved and read back: the fixed-up values are what the next file holds.
  core->SaveSettings(false);
  ASSERT_TRUE(core->SaveSettings(true));
  TDataFile data{TFileKey()};
  data.Open(TString(File("settings.kvd")));
  std::map<std::string, std::string> texts;
  for (TString name = data.GetNext(); !name.IsEmpty(); name = data.GetNext()) {
    if (name == "MISC_TNETES" || name == "MISC_LOGINTXT" || name == "MISC_ERROR_F" ||
        name == "MISC_ACK_HF") {
      TString value;
      data.GetFile()->ReadString(&value);
      texts[name.Str()] = value.Str();
    }
  }
  EXPECT_EQ("exit,quit", texts["MISC_TNETES"]);
  EXPECT_EQ("welcome", texts["MISC_LOGINTXT"]);
  EXPECT_EQ(TProgramSettings::kDefaultAlarmText, texts["MISC_ERROR_F"]);
  EXPECT_EQ("subject", texts["MISC_ACK_HF"]);
}

TEST_F(TSettingsFileTest, TelnetTextsSetByTheirSettersAreSavedAndReadBack) {
  {
    auto core = MakeCore();
    core->GetProgramSettings().SetTelnetLoginPrompts("user name,login");
    core->GetProgramSettings().SetTelnetPasswordPrompts("passphrase");
    core->GetProgramSettings().SetTelnetCommandPrompts("#,%");
    core->GetProgramSettings().SetTelnetExitCommands("logout;exit");
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  auto core = StartCore();
  EXPECT_EQ("user name,login", core->GetProgramSettings().GetTelnetLoginPrompts().Str());
  EXPECT_EQ("passphrase", core->GetProgramSettings().GetTelnetPasswordPrompts().Str());
  EXPECT_EQ("#,%", core->GetProgramSettings().GetTelnetCommandPrompts().Str());
  EXPECT_EQ("logout;exit", core->GetProgramSettings().GetTelnetExitCommands().Str());
}

TEST_F(TSettingsFileTest, OlderFileNamesAreMovedOnlyWhenTheNewOnesAreMissing) {
  SaveModel("old name", 1);
  std::filesystem::rename(File("settings.kvd"), File("tavrixdb.kvd"));
  std::filesystem::rename(File("settings.bak"), File("tavrixdb.bak"));
  {
    auto core = StartCore();
    EXPECT_EQ("old name", core->GetProgramSettings().GetProxyAddress().Str());
  }
  EXPECT_TRUE(Exists("settings.kvd"));
  EXPECT_TRUE(Exists("settings.bak"));
  EXPECT_FALSE(Exists("tavrixdb.kvd"));
  EXPECT_FALSE(Exists("tavrixdb.bak"));

  const Bytes current = ReadBytes(File("settings.kvd"));
  SaveModel("older file", 2);
  std::filesystem::rename(File("settings.kvd"), File("tavrixdb.kvd"));
  WriteBytes(File("settings.kvd"), current);
  auto core = StartCore();
  EXPECT_EQ("old name", core->GetProgramSettings().GetProxyAddress().Str());
  EXPECT_TRUE(Exists("tavrixdb.kvd"));
}

TEST_F(TSettingsFileTest, DamagedFileFallsBackToTheBackupAndIsKeptBeforeTheNextSave) {
  const Bytes good = SaveModel("good", 1);
  // A file cut short, as a full disk or a crash of another writer leaves it.
  const Bytes damaged(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  WriteBytes(File("settings.kvd"), damaged);

  auto core = StartCore();
  EXPECT_EQ("good", core->GetProgramSettings().GetProxyAddress().Str());
  EXPECT_FALSE(core->GetSettingsFile().WereSettingsLoadedWhole());
  EXPECT_TRUE(Logged("Cannot read the settings file " + File("settings.kvd")));

  core->GetProgramSettings().SetProxyAddress("after");
  core->SaveSettings(false);
  ASSERT_TRUE(core->SaveSettings(true));
  const std::string kept =
      "settings.damaged-" + LocalDate(m_clock.Now(), "%Y-%m-%d") + ".kvd";
  ASSERT_TRUE(Exists(kept.c_str()));
  EXPECT_EQ(damaged, ReadBytes(File(kept.c_str())));
  EXPECT_EQ(0600u, Mode(File(kept.c_str())) & 0600u);
  // Only the first save after the damaged load keeps a copy.
  core->SaveSettings(false);
  ASSERT_TRUE(core->SaveSettings(true));
  EXPECT_FALSE(Exists(("settings.damaged-" + LocalDate(m_clock.Now(), "%Y-%m-%d") + "-2.kvd").c_str()));
}

// A file that opens but breaks in the middle of its entries: a string whose stored length runs
// past the end of the file.
void WriteBrokenFile(const std::string& path, const char* proxy) {
  TDataFile data{TFileKey()};
  data.Create(TString(path), 2);
  data.BeginEntry("DEF_PROXYA");
  data.GetFile()->WriteString(proxy);
  data.EndEntry(0, 0);
  data.BeginEntry("MISC_LOGINTXT");
  const uint32_t length = 0x7FFFFFF0;
  data.GetFile()->WriteLong(&length);
  data.EndEntry(0, 0);
  data.BeginEntry("DEF_PROXYP");
  const uint32_t port = 99;
  data.GetFile()->WriteLong(&port);
  data.EndEntry(0, 0);
  data.Close();
}

TEST_F(TSettingsFileTest, BreakPartWayUsesAWholeBackupElseThePartRead) {
  SaveModel("backup", 7);
  WriteBrokenFile(File("settings.kvd"), "partial");
  {
    auto core = StartCore();
    EXPECT_EQ("backup", core->GetProgramSettings().GetProxyAddress().Str());
    EXPECT_EQ(7u, core->GetProgramSettings().GetProxyPort());
    EXPECT_TRUE(Logged("Cannot read the settings file " + File("settings.kvd")));
  }
  std::filesystem::remove(File("settings.bak"));
  m_log.clear();
  auto core = StartCore();
  // Without a backup the entries before the break stay, the rest keeps its defaults.
  EXPECT_EQ("partial", core->GetProgramSettings().GetProxyAddress().Str());
  EXPECT_EQ(0u, core->GetProgramSettings().GetProxyPort());
  EXPECT_FALSE(core->GetSettingsFile().WereSettingsLoadedWhole());
  EXPECT_TRUE(Logged("Cannot read the settings file " + File("settings.kvd")));
}

TEST_F(TSettingsFileTest, FailedWriteKeepsTheFileAndTheMark) {
  const Bytes before = SaveModel("before", 1);
  // The failure hits the save's own file, whatever the tick thread writes meanwhile.
  m_fileSystem.failPath = File("settings.new");
  auto core = MakeCore();
  ASSERT_TRUE(core->Start());
  core->GetProgramSettings().SetProxyAddress("lost for now");
  core->SaveSettings(false);
  static const int kFailures[] = {1, 5, 20, 40};
  for (int failure : kFailures) {
    SCOPED_TRACE(failure);
    m_fileSystem.ResetCounts();
    m_fileSystem.failWrite = failure;
    EXPECT_FALSE(core->SaveSettings(true));
    EXPECT_TRUE(core->AreSettingsChanged());
    EXPECT_EQ(before, ReadBytes(File("settings.kvd")));
    EXPECT_FALSE(Exists("settings.new"));
    EXPECT_FALSE(Exists("settings.tmp"));
    EXPECT_TRUE(Logged("Cannot write the settings file " + File("settings.kvd")));
  }
  m_fileSystem.failWrite = 0;
  EXPECT_TRUE(core->SaveSettings(true));
  EXPECT_FALSE(core->AreSettingsChanged());
  core.reset();
  EXPECT_EQ("lost for now", StartCore()->GetProgramSettings().GetProxyAddress().Str());
}

// The backup is written beside the settings file: when its write fails, the save still puts
// the new settings.kvd in place, keeps the old settings.bak and leaves no temporary file.
TEST_F(TSettingsFileTest, AFailedBackupKeepsTheOldCopyAndTheNewFile) {
  const Bytes before = SaveModel("before", 1);
  m_fileSystem.failPath = File("settings.bak.new");
  m_fileSystem.ResetCounts();
  m_fileSystem.failWrite = 1;
  const Bytes after = SaveModel("after", 2);
  m_fileSystem.failWrite = 0;
  EXPECT_NE(before, after);
  EXPECT_EQ(before, ReadBytes(File("settings.bak")));
  EXPECT_FALSE(Exists("settings.bak.new"));
  EXPECT_FALSE(Exists("settings.new"));
  EXPECT_TRUE(Logged("Cannot make backup file"));
}

TEST_F(TSettingsFileTest, AChangeMarkedDuringTheWriteStaysMarked) {
  auto core = MakeCore();
  core->SaveSettings(false);
  m_fileSystem.onOperation = [&](int number) {
    if (number == 10) core->SaveSettings(false);
  };
  ASSERT_TRUE(core->SaveSettings(true));
  m_fileSystem.onOperation = nullptr;
  EXPECT_TRUE(core->AreSettingsChanged());
  ASSERT_TRUE(core->SaveSettings(true));
  EXPECT_FALSE(core->AreSettingsChanged());
}

TEST_F(TSettingsFileTest, TheTickWritesMoreThanThreeHundredSecondsAfterTheLastChange) {
  auto core = MakeCore();
  core->SaveSettings(false);
  m_clock.Advance(300);
  core->GetSettingsFile().SaveIfDue();
  EXPECT_FALSE(Exists("settings.kvd"));
  m_clock.Advance(1);
  core->GetSettingsFile().SaveIfDue();
  EXPECT_TRUE(Exists("settings.kvd"));
  EXPECT_FALSE(core->AreSettingsChanged());

  std::filesystem::remove(File("settings.kvd"));
  core->GetSettingsFile().Flush();
  core->GetSettingsFile().SaveIfDue();
  EXPECT_TRUE(Exists("settings.kvd"));
}

TEST_F(TSettingsFileTest, PeriodicBackupAfterMoreWholeHoursThanTheInterval) {
  SaveModel("backed up", 1);
  std::filesystem::remove(File("settings.bak"));
  auto core = MakeCore();
  const std::string dated = "kvdbackup/" + LocalDate(m_clock.Now(), "%Y-%m-%d-db.kvd");
  static const struct {
    uint32_t interval;
    int64_t ago;
    bool made;
  } kCases[] = {
      {2, 2 * 3600 + 59 * 60, false},
      {2, 3 * 3600, true},
      {168, 168 * 3600 + 3599, false},
      {168, 169 * 3600, true},
      // A last backup an hour or more ahead: at once.
      {168, -3600, true},
      {168, -3599, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.interval) + " " + std::to_string(c.ago));
    std::filesystem::remove_all(File("kvdbackup"));
    std::filesystem::remove(File("settings.bak"));
    core->GetProgramSettings().SetBackupSettings(true, c.interval);
    core->GetProgramSettings().SetLastBackup(m_clock.Now() - c.ago);
    core->GetSettingsFile().BackupIfDue();
    EXPECT_EQ(c.made, Exists(dated.c_str()));
    EXPECT_EQ(c.made, Exists("settings.bak"));
    if (c.made) {
      EXPECT_EQ(m_clock.Now(), core->GetProgramSettings().GetLastBackup());
      EXPECT_EQ(ReadBytes(File("settings.kvd")), ReadBytes(File(dated.c_str())));
      EXPECT_EQ(0600u, Mode(File(dated.c_str())));
    }
  }
  core->GetProgramSettings().SetBackupSettings(false, 1);
  core->GetProgramSettings().SetLastBackup(m_clock.Now() - 100 * 3600);
  std::filesystem::remove_all(File("kvdbackup"));
  core->GetSettingsFile().BackupIfDue();
  EXPECT_FALSE(Exists(dated.c_str()));
}

TEST_F(TSettingsFileTest, AnEmptySettingsFileGivesNoCopies) {
  WriteBytes(File("settings.kvd"), {});
  auto core = MakeCore();
  EXPECT_TRUE(core->GetSettingsFile().CopyTo(core->MakeRootPath("settings.bak"), true, true));
  EXPECT_FALSE(Exists("settings.bak"));
  EXPECT_FALSE(Exists("kvdbackup"));
  EXPECT_EQ(m_clock.Now(), core->GetProgramSettings().GetLastBackup());
}

TEST_F(TSettingsFileTest, AChangeJustBeforeTheStopIsWrittenByTheStop) {
  {
    auto core = StartCore();
    core->GetProgramSettings().SetProxyAddress("changed before the stop");
    AddObjects(*core, "added", 3, 2);
    core->SaveSettings(false);
    m_clock.Advance(10);
    core->Shutdown();
    EXPECT_FALSE(core->AreSettingsChanged());
  }
  auto core = StartCore();
  EXPECT_EQ("changed before the stop", core->GetProgramSettings().GetProxyAddress().Str());
  EXPECT_TRUE(ObjectsAre(*core, "added", 3, 2));
}

// A child process writes the settings and is killed at one of 20 points spread over every
// write, sync, link, rename and removal of the save; every next start must read one whole
// model, the old one or the new one.
TEST_F(TSettingsFileTest, AKilledSaveLeavesTheOldOrTheNewModel) {
  {
    auto core = MakeCore();
    core->GetProgramSettings().SetProxyAddress("old model");
    core->GetProgramSettings().SetProxyPort(1);
    AddObjects(*core, "old", 100, 3);
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  const Bytes oldFile = ReadBytes(File("settings.kvd"));
  const Bytes oldBackup = ReadBytes(File("settings.bak"));
  const std::string bigText(100000, 'x');

  const auto saveNewModel = [&] {
    auto core = MakeCore();
    core->GetProgramSettings().SetProxyAddress(TString("new model ") + bigText.c_str());
    core->GetProgramSettings().SetProxyPort(2);
    core->GetProgramSettings().SetServiceProviderContact(bigText.c_str());
    AddObjects(*core, "new", 200, 5);
    core->SaveSettings(false);
    core->SaveSettings(true);
  };
  // The number of operations of one save.
  m_fileSystem.ResetCounts();
  saveNewModel();
  const int operations = m_fileSystem.GetOperationCount();
  ASSERT_GE(operations, 20);

  for (int point = 0; point < 20; ++point) {
    const int killAt = 1 + point * (operations - 1) / 19;
    SCOPED_TRACE(killAt);
    WriteBytes(File("settings.kvd"), oldFile);
    WriteBytes(File("settings.bak"), oldBackup);
    std::filesystem::remove(File("settings.new"));
    std::filesystem::remove(File("settings.tmp"));
    std::filesystem::remove(File("settings.bak.new"));
    m_fileSystem.ResetCounts();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      m_fileSystem.onOperation = [killAt](int number) {
        if (number == killAt) ::raise(SIGKILL);
      };
      saveNewModel();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGKILL, WTERMSIG(status));

    m_log.clear();
    auto core = StartCore();
    EXPECT_TRUE(core->GetSettingsFile().WereSettingsLoadedWhole());
    const std::string proxy = core->GetProgramSettings().GetProxyAddress().Str();
    if (core->GetProgramSettings().GetProxyPort() == 1) {
      EXPECT_EQ("old model", proxy);
      EXPECT_TRUE(ObjectsAre(*core, "old", 100, 3));
    } else {
      EXPECT_EQ(2u, core->GetProgramSettings().GetProxyPort());
      EXPECT_EQ("new model " + bigText, proxy);
      EXPECT_TRUE(ObjectsAre(*core, "new", 200, 5));
    }
  }
}

TEST_F(TSettingsFileTest, OperatorsAndGroupsComeBackWithTheirIds) {
  std::ofstream(File("jelm.dat")) << "user=first\npass=secret\n";
  uint32_t groupId = 0;
  uint32_t operatorId = 0;
  {
    auto core = StartCore();
    ASSERT_EQ(1, core->GetModel().GetOperatorStore().GetOperatorCount());
    EXPECT_EQ("first", core->GetModel().GetOperatorStore().GetOperator(0)->GetUserName().Str());
    groupId = core->GetModel().GetOperatorStore().GetOperatorGroup(0)->GetId();
    operatorId = core->GetModel().GetOperatorStore().GetOperator(0)->GetId();
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  EXPECT_FALSE(Exists("jelm.dat"));
  auto core = StartCore();
  ASSERT_EQ(1, core->GetModel().GetOperatorStore().GetOperatorGroupCount());
  ASSERT_EQ(1, core->GetModel().GetOperatorStore().GetOperatorCount());
  EXPECT_EQ(groupId, core->GetModel().GetOperatorStore().GetOperatorGroup(0)->GetId());
  EXPECT_EQ(groupId, core->GetModel().GetOperatorStore().GetDefaultOperatorGroupId());
  EXPECT_EQ(operatorId, core->GetModel().GetOperatorStore().GetOperator(0)->GetId());
  EXPECT_EQ("first", core->GetModel().GetOperatorStore().GetOperator(0)->GetUserName().Str());
  EXPECT_TRUE(
      core->GetModel().GetOperatorStore().GetOperatorGroup(0)->ContainsOperator(operatorId));
}

// A file of version 1.0 with one operator per rights mask.
void WriteVersionFile(const std::string& path, const char* version,
                      const std::vector<uint32_t>& masks) {
  TDataFile data{TFileKey()};
  data.Create(TString(path), 2);
  data.BeginEntry("TAVRIX_VERSION");
  data.GetFile()->WriteString(version);
  data.EndEntry(0, 0);
  uint32_t id = 100;
  for (uint32_t mask : masks) {
    TOperator op;
    op.SetId(++id);
    op.SetRights(mask);
    op.SaveSettings(data);
  }
  data.Close();
}

TEST_F(TSettingsFileTest, RightsOfAVersionOneFileAreUpgraded) {
  static const struct {
    const char* version;
    uint32_t stored;
    uint32_t loaded;
  } kCases[] = {
      {"1.0", 0x60, 0x9444},
      {"1.0", 0x20, 0xA20},
      {"2.1", 0x60, 0x60},
      {"", 0x20, 0x20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.stored));
    std::filesystem::remove(File("settings.bak"));
    WriteVersionFile(File("settings.kvd"), c.version, {c.stored});
    auto core = StartCore();
    ASSERT_LE(1, core->GetModel().GetOperatorStore().GetOperatorCount());
    EXPECT_EQ(c.loaded, core->GetModel().GetOperatorStore().GetOperator(0)->GetRights());
  }
}

TEST_F(TSettingsFileTest, ActionListsReportsAndTemplatesComeBackWithTheStoredDefaults) {
  uint32_t nightId = 0;
  uint32_t firstTemplateId = 0;
  uint32_t reportId = 0;
  {
    auto core = StartCore();
    // The validation made the default list and template, in memory only.
    ASSERT_EQ(1, core->GetModel().GetActionListStore().GetActionListCount());
    EXPECT_EQ("Default list",
              core->GetModel().GetActionListStore().GetActionList(0)->GetName().Str());
    ASSERT_EQ(1, core->GetModel().GetReportStore().GetReportTemplateCount());
    EXPECT_EQ("Default template",
              core->GetModel().GetReportStore().GetReportTemplate(0)->GetName().Str());
    firstTemplateId = core->GetModel().GetReportStore().GetDefaultReportTemplateId();
    EXPECT_EQ(core->GetModel().GetReportStore().GetReportTemplate(0)->GetId(), firstTemplateId);

    TRefPtr<TAlarmActionList> night = MakeRef<TAlarmActionList>();
    night->SetId(GetIdCounter().NextId());
    night->SetName("Night");
    TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
    action->SetId(GetIdCounter().NextId());
    action->SetType(TAlarmAction::kSendSms);
    action->SetPosition(2);
    night->AddAction(action);
    // The manager's threads read these lists under their locks while the test adds.
    TListLocks lists(core->GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite},
                                            {TListLocks::kReports, TListLocks::kWrite}});
    ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    core->GetModel().GetActionListStore().AddActionList(night);
    nightId = night->GetId();
    core->GetModel().GetActionListStore().SetDefaultActionListId(nightId);
    core->GetModel().GetReportStore().AddReportTemplate(MakeRef<TReportTemplate>());
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName("Weekly");
    report->SetTemplateId(firstTemplateId);
    TRefPtr<TReportGraph> graph(new TReportGraph());
    TRefPtr<TReportInput> input = MakeRef<TReportInput>();
    input->SetAgentId(77);
    graph->AddInput(input);
    report->AddItem(graph);
    core->GetModel().GetReportStore().AddReport(report, true);
    reportId = report->GetId();
    lists.Unlock();
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  const std::vector<std::string> names = TopLevelNames(File("settings.kvd"));
  std::vector<std::string> blocks;
  for (const std::string& name : names) {
    if (name == "REPORT_T_BEGIN" || name == "REPORT_BEGIN" || name == "TAVRIX_AA_LIST" ||
        name == "TAVRIX_OP_GR" || name == "MISC_STATSAVE") {
      blocks.push_back(name);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"REPORT_T_BEGIN", "REPORT_T_BEGIN", "REPORT_BEGIN",
                                      "TAVRIX_OP_GR", "TAVRIX_AA_LIST", "TAVRIX_AA_LIST",
                                      "MISC_STATSAVE"}),
            blocks);

  auto core = StartCore();
  ASSERT_EQ(2, core->GetModel().GetActionListStore().GetActionListCount());
  EXPECT_EQ(nightId, core->GetModel().GetActionListStore().GetDefaultActionListId());
  EXPECT_EQ(nightId, core->GetModel().GetActionListStore().GetDefaultActionList()->GetId());
  ASSERT_EQ(1, core->GetModel().GetActionListStore().GetDefaultActionList()->GetActionCount());
  EXPECT_EQ(
      TAlarmAction::kSendSms,
      core->GetModel().GetActionListStore().GetDefaultActionList()->GetActionAt(0)->GetType());
  ASSERT_EQ(2, core->GetModel().GetReportStore().GetReportTemplateCount());
  EXPECT_EQ(firstTemplateId, core->GetModel().GetReportStore().GetDefaultReportTemplateId());
  ASSERT_EQ(1, core->GetModel().GetReportStore().GetReportCount());
  TRefPtr<TReport> report = core->GetModel().GetReportStore().FindReport(reportId);
  ASSERT_TRUE(report);
  EXPECT_EQ(firstTemplateId, report->GetTemplateId());
  ASSERT_EQ(1, report->GetGraphCount());
  EXPECT_EQ(77u, report->GetGraph(0)->GetInput(0)->GetAgentId());
  EXPECT_GT(GetIdCounter().NextId(), reportId);
}

TEST_F(TSettingsFileTest, DependencyTreesComeBackAndLoseTheNodesOfMissingAgents) {
  {
    auto core = StartCore();
    TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
    tree->SetId(GetIdCounter().NextId());
    tree->SetName("Routers");
    tree->SetTestTime(120);
    for (int i = 0; i < 3; ++i) tree->AddLevel(MakeRef<TDependencyLevel>().Get());
    tree->GetLevel(1)->AddNode(MakeRef<TDependencyNode>(tree->GetId() + 5000, 0, 4000000).Get());
    {
      // The tick thread walks the trees under this lock, as the pages add them.
      TListLocks trees(core->GetListLocks(),
                       {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
      ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
      core->GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
    }
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  auto core = StartCore();
  ASSERT_EQ(1, core->GetModel().GetDependencyTreeStore().GetDependencyTreeCount());
  TRefPtr<TDependencyTree> tree = core->GetModel().GetDependencyTreeStore().GetDependencyTree(0);
  EXPECT_EQ("Routers", tree->GetName().Str());
  EXPECT_EQ(120u, tree->GetTestTime());
  ASSERT_EQ(3, tree->GetLevelCount());
  ASSERT_EQ(1, tree->GetLevel(1)->GetNodeCount());
  // No object holds agent 4000000: the start-up repair cleared the node, which stays.
  EXPECT_EQ(0u, tree->GetLevel(1)->GetNode(0)->GetAgentId());
  EXPECT_EQ(tree->GetId() + 5000, tree->GetLevel(1)->GetNode(0)->GetId());
}

TEST_F(TSettingsFileTest, ObjectsAndNetworksComeBackAndAreRepairedAtStart) {
  uint32_t networkId = 0;
  {
    auto core = StartCore();
    AddObjects(*core, "host", 4, 3);
    const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    network->SetName("Second");
    {
      TWriteGuard objects(core->GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      core->GetModel().GetObjectStore().AddNetwork(network.Get());
      networkId = network->GetId();
      // References the next start repairs: no network.
      core->GetModel().GetObjectStore().GetObject(1)->SetNetworkId(0);
      core->GetModel().GetObjectStore().GetObject(2)->SetNetworkId(networkId);
    }
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  auto core = StartCore();
  ASSERT_TRUE(ObjectsAre(*core, "host", 4, 3));
  ASSERT_EQ(2, core->GetModel().GetObjectStore().GetNetworkCount());
  EXPECT_EQ("Second", core->GetModel().GetObjectStore().GetNetwork(1)->GetName().Str());
  EXPECT_EQ(networkId, core->GetModel().GetObjectStore().GetNetwork(1)->GetId());
  EXPECT_EQ(core->GetModel().GetObjectStore().GetDefaultNetworkId(),
            core->GetModel().GetObjectStore().GetObject(1)->GetNetworkId());
  EXPECT_EQ(networkId, core->GetModel().GetObjectStore().GetObject(2)->GetNetworkId());
  // The repairs are not marked: they reach the file with the next change.
  EXPECT_FALSE(core->AreSettingsChanged());
}

// The save takes what the file needs under the list locks and writes it outside them: held
// at its first disk write, it leaves the objects lock free for a writer, and the change that
// writer marks stays marked after the save.
TEST_F(TSettingsFileTest, TheListsAreFreeWhileTheSaveWritesTheDisk) {
  auto core = MakeCore();
  AddObjects(*core, "before", 20, 3);
  core->SaveSettings(false);
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool release = false;
  m_fileSystem.beforeWrite = [&](const std::string& path) {
    if (path != File("settings.new")) return;
    std::unique_lock lock(mutex);
    if (held) return;
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  };
  std::thread saver([&] { EXPECT_TRUE(core->SaveSettings(true)); });
  bool lockHad = false;
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; }));
  }
  {
    TWriteGuard objects(core->GetModel().GetObjectStore().GetLock());
    lockHad = objects.Lock(100);
    if (lockHad) {
      core->GetModel().GetObjectStore().GetObject(0)->SetName("renamed while the save writes");
      core->SaveSettings(false);
    }
  }
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  saver.join();
  m_fileSystem.beforeWrite = nullptr;
  EXPECT_TRUE(lockHad);
  EXPECT_TRUE(core->AreSettingsChanged());
  // The file holds the model as it was when the save took it (the stop writes the change).
  const Bytes written = ReadBytes(File("settings.kvd"));
  core.reset();
  WriteBytes(File("settings.kvd"), written);
  EXPECT_TRUE(ObjectsAre(*StartCore(), "before", 20, 3));
}

// A save makes room for the file before it takes the locks: the first of a model never read
// nor written from its agent count, a later one from the last file's sizes. Neither shows in
// the bytes, and the file reads back whole.
TEST_F(TSettingsFileTest, AFirstSaveWritesTheBytesOfALaterOne) {
  {
    auto core = MakeCore();
    // Several chunks of records and pieces of data.
    AddObjects(*core, "host", 300, 10);
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
    const Bytes first = ReadBytes(File("settings.kvd"));
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
    EXPECT_TRUE(first == ReadBytes(File("settings.kvd")));
  }
  EXPECT_TRUE(ObjectsAre(*StartCore(), "host", 300, 10));
}

// A small model written by an earlier build of the save (operators, groups, networks, objects
// with agents, action lists, reports and templates, a dependency tree, a text longer than
// one write piece; the values the start repairs already repaired): read and written again, it
// must come back with the same bytes, in settings.kvd and in settings.bak.
TEST_F(TSettingsFileTest, ASmallModelIsWrittenWithTheBytesOfTheStoredFile) {
  const Bytes stored = ReadBytes(OV_SOURCE_DIR + "/testdata/settings/small-model.kvd");
  ASSERT_GT(stored.size(), 100000u);
  WriteBytes(File("settings.kvd"), stored);
  // The stored time of the last backup lies ahead of the fake clock's start: the tick would
  // make a backup at once and stamp a new time. A minute after it, none is due.
  constexpr int64_t kStoredLastBackup = 1797318289;
  m_clock.Advance(kStoredLastBackup + 60 - m_clock.Now());
  {
    auto core = StartCore();
    ASSERT_TRUE(core->GetSettingsFile().WereSettingsLoadedWhole());
    ASSERT_EQ(5, core->GetModel().GetObjectStore().GetObjectCount());
    ASSERT_EQ(kStoredLastBackup, core->GetProgramSettings().GetLastBackup());
    core->SaveSettings(false);
    ASSERT_TRUE(core->SaveSettings(true));
  }
  EXPECT_TRUE(stored == ReadBytes(File("settings.kvd")));
  EXPECT_TRUE(stored == ReadBytes(File("settings.bak")));
}

}  // namespace
}  // namespace ov
