// The free-disk-space and process agents without a network: their Windows variants on this
// machine's own data through /proc, the parsers of "df -k" and "ps -e -f" on stored layouts,
// the Telnet path and the host lists on a recorded session, their forms and settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agents/TDiskSizePlugin.h"
#include "agents/TProcessPlugin.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "platform/DiskSpace.h"
#include "platform/LocalPerfSource.h"
#include "testing/TAgentTestBase.h"

namespace ov {
namespace {

constexpr const char* kDfHeader = "Filesystem     1K-blocks     Used Available Use% Mounted on\n";
constexpr const char* kPsLayout =
    "UID          PID    PPID  C STIME TTY          TIME CMD\n"
    "root           1       0  0 Dec15 ?        00:00:01 /sbin/init quiet\n"
    "ovtest      4242       1  0 10:22 pts/0    00:00:00 sleep 777\n"
    "ovtest      4243    4200  0 10:22 ?        00:00:00 ps -e -f\n";

class TDiskProcessPluginTest : public TAgentTestBase {
 protected:
  TDiskProcessPluginTest() : m_local(std::make_unique<platform::LocalPerfSource>()) {
    m_context.SetPerfDataReader(&m_local);
  }

  // A new agent on a host the owner knows to be of that type.
  std::unique_ptr<TTavrixPlugin> OnHost(const char* className, uint32_t type) {
    m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("127.0.0.1"));
    m_owner->SetHostTypeIfUnset(type);
    return Make(className, 22, "admin", "secret");
  }
  std::unique_ptr<TDiskSizePlugin> Disk(uint32_t type) {
    return std::unique_ptr<TDiskSizePlugin>(
        dynamic_cast<TDiskSizePlugin*>(OnHost("TDiskSizePlugin", type).release()));
  }
  std::unique_ptr<TProcessPlugin> Process(uint32_t type) {
    return std::unique_ptr<TProcessPlugin>(
        dynamic_cast<TProcessPlugin*>(OnHost("TProcessPlugin", type).release()));
  }

  // The recorded Telnet session of the factory answers the agents and the host lists.
  void UseRecordedTelnet(int code, const std::string& output) {
    m_factory.telnetCode = code;
    m_factory.telnetOutput = output;
    m_context.SetTelnetSessionMaker([this] { return m_factory.CreateTelnetSession(); });
  }

  TPerfDataReader m_local;
};

TEST_F(TDiskProcessPluginTest, Declarations) {
  std::unique_ptr<TDiskSizePlugin> disk = Disk(0);
  std::unique_ptr<TProcessPlugin> process = Process(0);
  EXPECT_EQ(disk->GetName(), TString("Disksize Agent"));
  EXPECT_EQ(disk->GetTypeName(), TString("Disk size"));
  EXPECT_EQ(disk->GetIcon(), TString("sym_discsize.gif"));
  EXPECT_EQ(disk->GetTextIcon(), TString("txt_disksize.gif"));
  EXPECT_EQ(disk->GetHelpPage(), TString("doc.xsi?docpage=255.htm"));
  EXPECT_EQ(disk->GetDescription(), Text(219));
  EXPECT_EQ(disk->GetFlags(), 9u);
  EXPECT_EQ(disk->GetMinimum(), 50u);
  EXPECT_EQ(disk->GetUnit(), TDiskSizePlugin::kUnitMegabyte);
  EXPECT_FALSE(disk->GetShare());
  EXPECT_EQ(process->GetName(), TString("Process agent"));
  EXPECT_EQ(process->GetTypeName(), TString("Process"));
  EXPECT_EQ(process->GetIcon(), TString("sym_process.gif"));
  EXPECT_EQ(process->GetTextIcon(), TString("txt_process.gif"));
  EXPECT_EQ(process->GetHelpPage(), TString("doc.xsi?docpage=272.htm"));
  EXPECT_EQ(process->GetDescription(), Text(215));
  EXPECT_EQ(process->GetFlags(), 9u);
  EXPECT_EQ(TDiskSizePlugin().GetPort(), 22u);
  EXPECT_EQ(TProcessPlugin().GetPort(), 22u);

  disk->AttachStatistics(false);
  ASSERT_NE(disk->FindStatisticsParameter(4), nullptr);
  EXPECT_EQ(disk->FindStatisticsParameter(4)->GetMarkerLine1(), 50.0);
  EXPECT_EQ(disk->FindStatisticsParameter(4)->GetUnit(), TString("MB"));
  // The process agent stores nothing of its own.
  process->AttachStatistics(false);
  EXPECT_EQ(process->FindStatisticsParameter(4), nullptr);
}

TEST_F(TDiskProcessPluginTest, DfOutputs) {
  enum class TText { kFree, kBelow, kNotFound };
  static const struct {
    const char* label;
    const char* disk;
    std::string output;
    uint32_t minimum;
    bool regular;
    bool passed;
    TText text;
    float stored;
  } kCases[] = {
      {"1023.5 MB: megabyte texts", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /\n", 50, true, true,
       TText::kFree, 1023.5f},
      {"1024.0 MB: gigabyte texts", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 1048576 50% /\n", 50, true, true,
       TText::kFree, 1024.0f},
      {"equal to the minimum", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 51200 50% /\n", 50, true, true,
       TText::kFree, 50.0f},
      {"below, in megabytes", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /\n", 1024, true, false,
       TText::kBelow, 1023.5f},
      {"below, in gigabytes", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 2097152 50% /\n", 4096, true, false,
       TText::kBelow, 2048.0f},
      {"below, without an error record", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 51199 50% /\n", 50, false, true,
       TText::kFree, 49.999023f},
      {"the whole Telnet listing, CR LF and the prompt", "/dev/vdb",
       "Filesystem 1K-blocks Used Available Use% Mounted on\r\n"
       "tmpfs 100 0 100 0% /run\r\n/dev/vdb 5000000 100 204800 1% /data\r\nuser@host:~$ \r\n",
       50, true, true, TText::kFree, 200.0f},
      {"a mount point never matches", "/",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /\n", 50, true, false,
       TText::kNotFound, -10000.0f},
      {"a wrapped line", "/dev/mapper/very-long-volume-name",
       std::string(kDfHeader) + "/dev/mapper/very-long-volume-name\n"
                                "     10321208   2817544   6979380  29% /\n",
       50, true, false, TText::kNotFound, -10000.0f},
      {"another disk's line only", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda2 5000000 100 1048064 50% /\n", 50, true, false,
       TText::kNotFound, -10000.0f},
      {"a last line without a line feed", "/dev/sda1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /", 50, true, false,
       TText::kNotFound, -10000.0f},
      {"names compare with case", "/dev/SDA1",
       std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /\n", 50, false, false,
       TText::kNotFound, -10000.0f},
      {"nothing", "/dev/sda1", "", 50, true, false, TText::kNotFound, -10000.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TDiskSizePlugin> disk = Disk(2);
    disk->SetUnixDisk(c.disk);
    disk->SetMinimum(c.minimum);
    EXPECT_EQ(disk->ParseUnixOutput(TString(c.output), c.regular), c.passed);
    EXPECT_EQ(Stored(*disk, TDiskSizePlugin::kParameter), std::vector<float>{c.stored});
    const double megabytes = c.stored;
    TString message;
    switch (c.text) {
      case TText::kFree:
        message = megabytes < 1024
                      ? TString::Formatted(Text(356).CStr(), c.disk, static_cast<int>(megabytes))
                      : TString::Formatted(Text(535).CStr(), c.disk, megabytes / 1024);
        EXPECT_EQ(disk->GetResultText(), message);
        EXPECT_EQ(disk->GetErrorLogCount(), 0);
        break;
      case TText::kBelow:
        message = megabytes < 1024
                      ? TString::Formatted(Text(29).CStr(), c.disk, static_cast<int>(megabytes),
                                           static_cast<int>(c.minimum))
                      : TString::Formatted(Text(536).CStr(), c.disk, megabytes / 1024,
                                           static_cast<double>(c.minimum));
        EXPECT_EQ(disk->GetResultText(), message);
        EXPECT_EQ(Errors(*disk), std::vector<std::string>{message.Str()});
        break;
      case TText::kNotFound:
        EXPECT_EQ(disk->GetResultText(), Text(2));
        EXPECT_EQ(Errors(*disk), c.regular ? std::vector<std::string>{Text(2).Str()}
                                           : std::vector<std::string>{});
        break;
    }
  }
  // The texts as the language file words them.
  std::unique_ptr<TDiskSizePlugin> disk = Disk(2);
  disk->SetUnixDisk("/dev/sda1");
  ASSERT_TRUE(disk->ParseUnixOutput(
      TString(std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /\n"), true));
  EXPECT_NE(disk->GetResultText().Str().find(" 1023 MB"), std::string::npos)
      << disk->GetResultText().Str();
  ASSERT_TRUE(disk->ParseUnixOutput(
      TString(std::string(kDfHeader) + "/dev/sda1 5000000 100 1048576 50% /\n"), true));
  EXPECT_NE(disk->GetResultText().Str().find(" 1.00 GB"), std::string::npos)
      << disk->GetResultText().Str();
}

TEST_F(TDiskProcessPluginTest, TheGigabyteUnitChangesOnlyWhatIsShown) {
  static const struct {
    uint32_t unit;
    const char* text;
    double threshold;
    std::vector<float> shown;
  } kCases[] = {
      {TDiskSizePlugin::kUnitGigabyte, "GB", 3.0, {2.0f, -10000.0f, 0.5f}},
      {TDiskSizePlugin::kUnitMegabyte, "MB", 3072.0, {2048.0f, -10000.0f, 512.0f}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<TDiskSizePlugin> disk = Disk(2);
    disk->SetMinimum(3072);
    disk->SetUnit(c.unit);
    disk->AttachStatistics(false);
    const TStatisticsParameter* parameter = disk->FindStatisticsParameter(4);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetUnit(), TString(c.text));
    EXPECT_EQ(parameter->GetMarkerLine1(), c.threshold);
    TPtrArray<TStatSample> samples;
    for (const float value : {2048.0f, -10000.0f, 512.0f}) samples.Add(TStatSample{1, value});
    disk->ConvertStatisticsValues(4, samples);
    std::vector<float> shown;
    for (const TStatSample& sample : samples) shown.push_back(sample.value);
    EXPECT_EQ(shown, c.shown);
    // Other parameters keep their values.
    disk->ConvertStatisticsValues(1, samples);
    EXPECT_EQ(samples.GetAt(0).value, c.shown[0]);
    // The test still counts in megabytes: 2048 MB are below 3072 MB in either unit.
    EXPECT_FALSE(disk->ParseUnixOutput(
        TString(std::string(kDfHeader) + "/dev/sda1 5000000 100 2097152 50% /\n"), true));
  }
}

TEST_F(TDiskProcessPluginTest, PsOutputs) {
  static const struct {
    const char* name;
    bool passed;
  } kCases[] = {
      {"sleep", true},
      {"SLEEP", true},
      {"sleep 777", true},
      // A word of another process's command line.
      {"quiet", true},
      {"/sbin/init", true},
      // The column header, user names, times and the listing's own command are no processes.
      {"PID", false},
      {"CMD", false},
      {"STIME", false},
      {"ovtest", false},
      {"root", false},
      {"10:22", false},
      {"pts/0", false},
      {"ps", false},
      {"ps -e -f", false},
      {"sh", false},
      {"", false},
  };
  for (const bool regular : {true, false}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string("\"") + c.name + (regular ? "\"" : "\" without an error record"));
      std::unique_ptr<TProcessPlugin> process = Process(2);
      process->SetUnixProcessName(c.name);
      EXPECT_EQ(process->ParseUnixOutput(TString(kPsLayout), regular), c.passed);
      if (c.passed) {
        EXPECT_EQ(process->GetResultText(), TString());
        EXPECT_EQ(process->GetErrorLogCount(), 0);
        continue;
      }
      const TString message = TString::Formatted(Text(21).CStr(), c.name);
      EXPECT_EQ(process->GetResultText(), message);
      EXPECT_EQ(Errors(*process), regular ? std::vector<std::string>{message.Str()}
                                          : std::vector<std::string>{});
    }
  }
  // Over Telnet the lines end in CR LF and the prompt follows the last one.
  std::unique_ptr<TProcessPlugin> process = Process(2);
  process->SetUnixProcessName("init");
  EXPECT_TRUE(process->ParseUnixOutput(
      TString("UID PID PPID C STIME TTY TIME CMD\r\n"
              "root 1 0 0 Dec15 ? 00:00:01 /sbin/init\r\nuser@host:~$ \r\n"),
      true));
  // A process line the output cut off before its line feed is not read.
  EXPECT_FALSE(process->ParseUnixOutput(
      TString("UID PID PPID C STIME TTY TIME CMD\nroot 1 0 0 Dec15 ? 00:00:01 /sbin/init"),
      true));
}

// This machine as a Windows-style host: its mount points are the "LogicalDisk" instances,
// its processes (named as /proc names them) the "Process" instances.
TEST_F(TDiskProcessPluginTest, TheWindowsVariantsReadThisMachineThroughProc) {
  std::unique_ptr<TDiskSizePlugin> disk = Disk(1);
  disk->SetWindowsDisk("/");
  disk->SetMinimum(1);
  platform::DiskSpace before;
  ASSERT_FALSE(platform::GetDiskSpace("/", before));
  EXPECT_TRUE(disk->Test(true)) << disk->GetResultText().Str();
  platform::DiskSpace after;
  ASSERT_FALSE(platform::GetDiskSpace("/", after));
  const std::vector<float> stored = Stored(*disk, TDiskSizePlugin::kParameter);
  ASSERT_EQ(stored.size(), 1u);
  // Other tests write to the same file system meanwhile.
  const double low = static_cast<double>(std::min(before.freeBytes, after.freeBytes) >> 20) - 1;
  const double high = static_cast<double>(std::max(before.freeBytes, after.freeBytes) >> 20) + 1;
  EXPECT_GE(stored[0], low);
  EXPECT_LE(stored[0], high);
  EXPECT_EQ(disk->GetErrorLogCount(), 0);

  // A mount point this machine does not have.
  std::unique_ptr<TDiskSizePlugin> missing = Disk(1);
  missing->SetWindowsDisk("/no/such/mount");
  EXPECT_FALSE(missing->Test(true));
  const TString denied = TString::Formatted(Text(28).CStr(), "Access denied");
  EXPECT_EQ(missing->GetResultText(), denied);
  EXPECT_EQ(Errors(*missing), std::vector<std::string>{denied.Str()});
  EXPECT_EQ(Stored(*missing, TDiskSizePlugin::kParameter), std::vector<float>{-10000.0f});

  // A share needs the Windows file-sharing client.
  std::unique_ptr<TDiskSizePlugin> share = Disk(1);
  share->SetWindowsDisk("d$");
  share->SetShare(true);
  EXPECT_FALSE(share->Test(true));
  const TString unsupported =
      TString::Formatted(Text(28).CStr(), platform::kShareDiskSpaceNotSupported);
  EXPECT_EQ(share->GetResultText(), unsupported);
  EXPECT_EQ(Errors(*share), std::vector<std::string>{unsupported.Str()});
  EXPECT_EQ(Stored(*share, TDiskSizePlugin::kParameter), std::vector<float>{-10000.0f});

  // This test's own process, by the name /proc gives it; in other letter case it is not found.
  std::string own;
  std::getline(std::ifstream("/proc/self/comm"), own);
  ASSERT_FALSE(own.empty());
  std::unique_ptr<TProcessPlugin> process = Process(1);
  process->SetWindowsProcessName(TString(own));
  EXPECT_TRUE(process->Test(true)) << process->GetResultText().Str();
  EXPECT_EQ(process->GetResultText(), Text(498));
  std::string upper = own;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, own);
  std::unique_ptr<TProcessPlugin> other = Process(1);
  other->SetWindowsProcessName(TString(upper));
  EXPECT_FALSE(other->Test(true));
  EXPECT_EQ(other->GetResultText(), TString("Process not running"));
  EXPECT_EQ(Errors(*other), std::vector<std::string>{
                                TString::Formatted(Text(19).CStr(), "Process not running").Str()});
}

// Without a known type a local host is found to be Windows-style by the first test.
TEST_F(TDiskProcessPluginTest, ALocalHostOfUnknownTypeIsReadThroughProc) {
  std::unique_ptr<TDiskSizePlugin> disk = Disk(0);
  disk->SetWindowsDisk("/");
  // Far beyond any free space: the first test only reads.
  disk->SetMinimum(0xFFFFFFF0u);
  EXPECT_TRUE(disk->Test(true)) << disk->GetResultText().Str();
  EXPECT_EQ(m_owner->GetHostType(), 1u);
  EXPECT_EQ(disk->GetErrorLogCount(), 0);
  EXPECT_FALSE(disk->Test(true));
  EXPECT_EQ(disk->GetErrorLogCount(), 1);
}

TEST_F(TDiskProcessPluginTest, UnknownHostWhereNeitherVariantWorks) {
  std::unique_ptr<TProcessPlugin> local = Process(0);
  local->SetPort(FindClosedLoopbackPort());
  local->SetWindowsProcessName("no-such-process-name");
  EXPECT_FALSE(local->Test(true));
  EXPECT_EQ(local->GetResultText(), Text(5));
  EXPECT_EQ(Errors(*local), std::vector<std::string>{Text(5).Str()});
  EXPECT_EQ(m_owner->GetHostType(), 0u);
}

TEST_F(TDiskProcessPluginTest, TheTelnetPathOfARecordedSession) {
  const std::string listing =
      "Filesystem 1K-blocks Used Available Use% Mounted on\r\n"
      "tmpfs 100 0 100 0% /run\r\n/dev/sda1 5000000 100 1048576 50% /\r\nuser@host:~$ \r\n";
  UseRecordedTelnet(0, listing);
  std::unique_ptr<TDiskSizePlugin> disk = Disk(2);
  disk->SetTelnetOption(true);
  disk->SetPort(23);
  disk->SetUnixDisk("/dev/sda1");
  EXPECT_TRUE(disk->Test(true)) << disk->GetResultText().Str();
  EXPECT_EQ(Stored(*disk, TDiskSizePlugin::kParameter), std::vector<float>{1024.0f});
  // Over Telnet every file system is listed; the name is never sent.
  EXPECT_EQ(m_recorder.GetCallsStartingWith("telnet: execute"),
            std::vector<std::string>{"telnet: execute 127.0.0.1:23 admin df -k "});

  static const struct {
    const char* className;
    int code;
    const char* text;
  } kFailures[] = {
      {"TDiskSizePlugin", 3, "Login failed"},
      {"TDiskSizePlugin", 4, ""},
      {"TProcessPlugin", 2, "Cannot connect to host"},
      {"TProcessPlugin", 4, ""},
  };
  for (const auto& c : kFailures) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.code));
    UseRecordedTelnet(c.code, "");
    std::unique_ptr<TTavrixPlugin> agent = OnHost(c.className, 2);
    agent->SetTelnetOption(true);
    EXPECT_FALSE(agent->Test(true));
    const TString message = TString::Formatted(Text(20).CStr(), c.text);
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{message.Str()});
    if (std::string(c.className) == "TProcessPlugin") {
      // The process agent's result is the bare error.
      EXPECT_EQ(agent->GetResultText(), TString(c.text));
    } else {
      EXPECT_EQ(agent->GetResultText(), message);
      EXPECT_EQ(Stored(*agent, TDiskSizePlugin::kParameter), std::vector<float>{-10000.0f});
    }
  }
}

TEST_F(TDiskProcessPluginTest, ANameWithALineBreakIsRefusedBeforeAnythingIsSent) {
  UseRecordedTelnet(0, "");
  for (const bool telnet : {true, false}) {
    SCOPED_TRACE(telnet ? "Telnet" : "SSH2");
    m_recorder.Clear();
    std::unique_ptr<TDiskSizePlugin> disk = Disk(2);
    disk->SetTelnetOption(telnet);
    // Nothing listens there: an SSH2 try would fail with its own text.
    disk->SetPort(FindClosedLoopbackPort());
    disk->SetUnixDisk(TString(std::string("/dev/sda1\ntouch /tmp/x", 23)));
    EXPECT_FALSE(disk->Test(true));
    EXPECT_EQ(disk->GetResultText(), TString(TDiskSizePlugin::kLineBreakInNameText));
    EXPECT_EQ(Errors(*disk), std::vector<std::string>{TDiskSizePlugin::kLineBreakInNameText});
    EXPECT_EQ(Stored(*disk, TDiskSizePlugin::kParameter), std::vector<float>{-10000.0f});
    EXPECT_TRUE(m_recorder.GetCallsStartingWith("telnet:").empty());
  }
}

TEST_F(TDiskProcessPluginTest, HostListsOfARecordedSession) {
  UseRecordedTelnet(0,
                    "Filesystem 1K-blocks Used Available Use% Mounted on\r\n"
                    "/dev/sda1 5000000 100 1048576 50% /\r\n"
                    "/dev/mapper/very-long-volume-name\r\n"
                    "  10321208 2817544 6979380 29% /srv\r\n"
                    "tmpfs 100 0 100 0% /run\r\n"
                    "user@host:~$ \r\n");
  TPtrArray<TString> disks;
  ASSERT_TRUE(TDiskSizePlugin::ListUnixDisks(m_context, "db1", 23, "admin", "secret", disks, true));
  std::vector<std::string> names;
  for (const TString& name : disks) names.push_back(name.Str());
  // A wrapped line has too few columns on either half.
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/sda1", "tmpfs"}));
  EXPECT_EQ(m_recorder.GetCallsStartingWith("telnet: execute"),
            std::vector<std::string>{"telnet: execute db1:23 admin df"});

  m_recorder.Clear();
  UseRecordedTelnet(0, std::string(kPsLayout) + "root 9 1 0 10:22 ?\n");
  TPtrArray<TRefPtr<TUnixProcessInfo>> processes;
  ASSERT_TRUE(
      TProcessPlugin::ListUnixProcesses(m_context, "db1", 23, "admin", "secret", processes, true));
  std::vector<std::string> rows;
  for (const TRefPtr<TUnixProcessInfo>& process : processes) {
    rows.push_back(process->GetProcessId().Str() + " " + process->GetParentProcessId().Str() +
                   " " + process->GetCommand().Str());
  }
  // The first word of the command only; a line of fewer columns adds nothing.
  EXPECT_EQ(rows, (std::vector<std::string>{"1 0 /sbin/init", "4242 1 sleep", "4243 4200 ps"}));
  EXPECT_EQ(m_recorder.GetCallsStartingWith("telnet: execute"),
            std::vector<std::string>{"telnet: execute db1:23 admin ps -e -f"});

  // A failed session fills nothing.
  for (const int code : {1, 2, 3, 4}) {
    SCOPED_TRACE(code);
    UseRecordedTelnet(code, "");
    TPtrArray<TString> none;
    EXPECT_FALSE(TDiskSizePlugin::ListUnixDisks(m_context, "db1", 23, "admin", "x", none, true));
    TPtrArray<TRefPtr<TUnixProcessInfo>> noProcesses;
    EXPECT_FALSE(
        TProcessPlugin::ListUnixProcesses(m_context, "db1", 23, "admin", "x", noProcesses, true));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(noProcesses.GetCount(), 0);
  }
  // Without a Telnet client no session can be made.
  m_factory.telnetSessionMissing = true;
  TPtrArray<TString> none;
  EXPECT_FALSE(TDiskSizePlugin::ListUnixDisks(m_context, "db1", 23, "admin", "x", none, true));
}

// The disk form's own fields, the port and the two sets of logon fields.
TPropertyRecord DiskForm(const char* windows, const char* unix, const char* minimum,
                         const char* user = "", const char* password = "") {
  return UnixLogonForm(
      {{"txtDiskNameWin", windows}, {"txtDiskNameUnix", unix}, {"txtFreeSize", minimum}}, user,
      password);
}

TEST_F(TDiskProcessPluginTest, DiskForm) {
  static const struct {
    const char* label;
    TPropertyRecord form;
    uint32_t error;  // 0: accepted
    const char* plainError;
    uint32_t type;  // the host type a new object gets
  } kCases[] = {
      {"a Unix disk", DiskForm("", " /dev/sda1 ", "100", "root", "pw"), 0, nullptr, 2},
      {"a Windows disk", DiskForm(" / ", "", "100"), 0, nullptr, 1},
      {"neither name", DiskForm("", " ", "100", "root", "pw"), 100, nullptr, 0},
      {"both names", DiskForm("C:", "/dev/sda1", "100", "root", "pw"), 236, nullptr, 0},
      {"a Windows disk with logon fields", DiskForm("C:", "", "100", "root", "pw"), 357, nullptr,
       0},
      {"a minimum of 0", DiskForm("", "/dev/sda1", "0", "root", "pw"), 101, nullptr, 0},
      {"an empty minimum", DiskForm("", "/dev/sda1", " ", "root", "pw"), 101, nullptr, 0},
      {"a minimum with a unit", DiskForm("", "/dev/sda1", "12MB", "root", "pw"), 101, nullptr, 0},
      {"a negative minimum", DiskForm("", "/dev/sda1", "-5", "root", "pw"), 101, nullptr, 0},
      {"a minimum beyond 32 bits", DiskForm("", "/dev/sda1", "99999999999", "root", "pw"), 101,
       nullptr, 0},
      {"a name with LF", DiskForm("", "/dev/sda1\nrm -rf /", "100", "root", "pw"), 0,
       TDiskSizePlugin::kLineBreakInNameText, 0},
      {"a name with CR", DiskForm("", "/dev/sda1\r1", "100", "root", "pw"), 0,
       TDiskSizePlugin::kLineBreakInNameText, 0},
      {"a Unix disk without a password", DiskForm("", "/dev/sda1", "100", "root", ""), 0,
       "Password can not be empty", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TDiskSizePlugin> disk = Disk(0);
    TString error;
    const bool accepted = c.error == 0 && c.plainError == nullptr;
    EXPECT_EQ(disk->ParsePropertiesPage(c.form, error, false), accepted);
    if (!accepted) {
      EXPECT_EQ(error, c.error != 0 ? Text(c.error) : TString(c.plainError));
      continue;
    }
    EXPECT_EQ(m_owner->GetHostType(), 0u);
    ASSERT_TRUE(disk->ParsePropertiesPage(c.form, error, true));
    EXPECT_EQ(m_owner->GetHostType(), c.type);
    EXPECT_EQ(disk->GetMinimum(), 100u);
    EXPECT_EQ(disk->GetWindowsDisk(), TString(c.type == 1 ? "/" : ""));
    EXPECT_EQ(disk->GetUnixDisk(), TString(c.type == 2 ? "/dev/sda1" : ""));
    EXPECT_EQ(disk->FindStatisticsParameter(4)->GetMarkerLine1(), 100.0);
  }
  // The share switch and the unit, whose options count the other way round; any other
  // option, or none, keeps the unit.
  static const struct {
    const char* unit;  // null: not posted
    bool share;
    uint32_t stored;
  } kUnits[] = {{"2", true, TDiskSizePlugin::kUnitGigabyte},
                {"1", false, TDiskSizePlugin::kUnitMegabyte},
                {"7", false, TDiskSizePlugin::kUnitMegabyte},
                {nullptr, true, TDiskSizePlugin::kUnitMegabyte},
                {"2", false, TDiskSizePlugin::kUnitGigabyte},
                {nullptr, false, TDiskSizePlugin::kUnitGigabyte}};
  std::unique_ptr<TDiskSizePlugin> disk = Disk(0);
  disk->SetUnit(TDiskSizePlugin::kUnitGigabyte);
  for (const auto& c : kUnits) {
    SCOPED_TRACE(c.unit != nullptr ? c.unit : "none");
    TPropertyRecord form = DiskForm("d$", "", "2048");
    if (c.unit != nullptr) form.AddValue("cmbUnit", c.unit);
    if (c.share) form.AddValue("chkGDFSEx", "1");
    TString error;
    ASSERT_TRUE(disk->ParsePropertiesPage(form, error, false)) << error.Str();
    ASSERT_TRUE(disk->ParsePropertiesPage(form, error, true)) << error.Str();
    EXPECT_EQ(disk->GetShare(), c.share);
    EXPECT_EQ(disk->GetUnit(), c.stored);
    const TStatisticsParameter* parameter = disk->FindStatisticsParameter(4);
    EXPECT_EQ(parameter->GetUnit(), TString(c.stored == 1 ? "GB" : "MB"));
    EXPECT_EQ(parameter->GetMarkerLine1(), c.stored == 1 ? 2.0 : 2048.0);
  }
  TPropertyRecord missing;
  missing.AddValue("txtDiskNameWin", "");
  missing.AddValue("txtDiskNameUnix", "/dev/sda1");
  TString error;
  EXPECT_FALSE(disk->ParsePropertiesPage(missing, error, false));
  EXPECT_EQ(error, Text(123));
}

TPropertyRecord ProcessForm(const char* windows, const char* unix, const char* user = "",
                            const char* password = "") {
  return UnixLogonForm({{"txtProcessWin", windows}, {"txtProcessUnix", unix}}, user, password);
}

TEST_F(TDiskProcessPluginTest, ProcessForm) {
  static const struct {
    const char* label;
    TPropertyRecord form;
    uint32_t error;  // 0: accepted
    const char* plainError;
    uint32_t type;
  } kCases[] = {
      {"a Unix name", ProcessForm("", " sshd ", "root", "pw"), 0, nullptr, 2},
      {"a Windows name", ProcessForm(" svchost ", ""), 0, nullptr, 1},
      {"neither name", ProcessForm(" ", "", "root", "pw"), 85, nullptr, 0},
      {"both names", ProcessForm("svchost", "sshd", "root", "pw"), 242, nullptr, 0},
      {"a name with LF", ProcessForm("", "sshd\nroot", "root", "pw"), 0,
       TProcessPlugin::kLineBreakInNameText, 0},
      {"a Unix name without a password", ProcessForm("", "sshd", "root", ""), 0,
       "Password can not be empty", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TProcessPlugin> process = Process(0);
    TString error;
    const bool accepted = c.error == 0 && c.plainError == nullptr;
    EXPECT_EQ(process->ParsePropertiesPage(c.form, error, false), accepted);
    if (!accepted) {
      EXPECT_EQ(error, c.error != 0 ? Text(c.error) : TString(c.plainError));
      continue;
    }
    ASSERT_TRUE(process->ParsePropertiesPage(c.form, error, true));
    EXPECT_EQ(m_owner->GetHostType(), c.type);
    EXPECT_EQ(process->GetWindowsProcessName(), TString(c.type == 1 ? "svchost" : ""));
    EXPECT_EQ(process->GetUnixProcessName(), TString(c.type == 2 ? "sshd" : ""));
  }
  std::unique_ptr<TProcessPlugin> process = Process(0);
  TPropertyRecord missing;
  missing.AddValue("txtProcessWin", "svchost");
  TString error;
  EXPECT_FALSE(process->ParsePropertiesPage(missing, error, false));
  EXPECT_EQ(error, Text(123));
}

TEST_F(TDiskProcessPluginTest, FormPages) {
  std::unique_ptr<TDiskSizePlugin> disk = Disk(0);
  disk->SetUnixDisk("/dev/sda1");
  TPropertyPageList pages;
  disk->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 3);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(237));
  EXPECT_EQ(pages.GetPage(1).GetTitle(), Text(238));
  EXPECT_EQ(pages.GetPage(2).GetTitle(), Text(239));
  const TPropertyGroup& first = pages.GetPage(0).GetGroup(0);
  EXPECT_EQ(first.FindField("txtFreeSize")->GetOption(0).GetValue(), TString("50"));
  const TPropertyDescriptor* unit = first.FindField("cmbUnit");
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->GetOptionCount(), 2);
  EXPECT_EQ(unit->GetOption(0).GetValue(), TString("1"));
  EXPECT_TRUE(unit->GetOption(0).IsSelected());
  EXPECT_FALSE(unit->GetOption(1).IsSelected());
  const TPropertyGroup& windows = pages.GetPage(1).GetGroup(0);
  EXPECT_EQ(windows.FindField("txtDiskNameWin")->GetSelector(), TString("LogicalDisk"));
  ASSERT_NE(windows.FindField("chkGDFSEx"), nullptr);
  // A Unix name: the Windows credentials are blank, the Unix ones show.
  EXPECT_EQ(windows.FindField("txtWinUser")->GetOption(0).GetValue(), TString());
  const TPropertyGroup& unix = pages.GetPage(2).GetGroup(0);
  EXPECT_EQ(unix.FindField("txtDiskNameUnix")->GetSelector(), TString("LogicalDisk_UNIX"));
  EXPECT_EQ(unix.FindField("txtDiskNameUnix")->GetOption(0).GetValue(), TString("/dev/sda1"));
  EXPECT_EQ(unix.FindField("txtDiskNameUnix")->GetLabel(), Text(286));
  EXPECT_EQ(unix.FindField("txtUser")->GetOption(0).GetValue(), TString("admin"));
  EXPECT_EQ(unix.FindField("txtPortNumber")->GetName(), TString("SSH2 port"));
  EXPECT_NE(unix.FindField("chkTelnet"), nullptr);

  std::unique_ptr<TProcessPlugin> process = Process(0);
  process->SetWindowsProcessName("svchost");
  TPropertyPageList processPages;
  process->BuildPropertiesPage(&processPages);
  ASSERT_EQ(processPages.GetPageCount(), 2);
  EXPECT_EQ(processPages.GetPage(0).GetTitle(), Text(243));
  EXPECT_EQ(processPages.GetPage(1).GetTitle(), Text(244));
  const TPropertyGroup& processWindows = processPages.GetPage(0).GetGroup(0);
  EXPECT_EQ(processWindows.FindField("txtProcessWin")->GetSelector(), TString("Process"));
  EXPECT_EQ(processWindows.FindField("txtWinUser")->GetOption(0).GetValue(), TString("admin"));
  const TPropertyGroup& processUnix = processPages.GetPage(1).GetGroup(0);
  EXPECT_EQ(processUnix.FindField("txtProcessUnix")->GetSelector(), TString("Process_NIX"));
  EXPECT_EQ(processUnix.FindField("txtUser")->GetOption(0).GetValue(), TString());
}

TEST_F(TDiskProcessPluginTest, SettingsSurviveARestart) {
  std::unique_ptr<TDiskSizePlugin> disk = Disk(0);
  disk->SetWindowsDisk("d$");
  disk->SetUnixDisk("/dev/sda1");
  disk->SetMinimum(4096);
  disk->SetUnit(TDiskSizePlugin::kUnitGigabyte);
  disk->SetShare(true);
  disk->SetTelnetOption(true);
  std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile("TDiskSizePlugin", SaveToFile(*disk, true));
  ASSERT_NE(loaded, nullptr);
  const auto& back = dynamic_cast<const TDiskSizePlugin&>(*loaded);
  EXPECT_EQ(back.GetWindowsDisk(), TString("d$"));
  EXPECT_EQ(back.GetUnixDisk(), TString("/dev/sda1"));
  EXPECT_EQ(back.GetMinimum(), 4096u);
  EXPECT_EQ(back.GetUnit(), TDiskSizePlugin::kUnitGigabyte);
  EXPECT_TRUE(back.GetShare());
  EXPECT_TRUE(loaded->GetTelnetOption());

  std::unique_ptr<TProcessPlugin> process = Process(0);
  process->SetWindowsProcessName("svchost");
  process->SetUnixProcessName("sshd");
  loaded = LoadFromFile("TProcessPlugin", SaveToFile(*process));
  ASSERT_NE(loaded, nullptr);
  const auto& processBack = dynamic_cast<const TProcessPlugin&>(*loaded);
  EXPECT_EQ(processBack.GetWindowsProcessName(), TString("svchost"));
  EXPECT_EQ(processBack.GetUnixProcessName(), TString("sshd"));
  EXPECT_FALSE(loaded->GetTelnetOption());

  // A working copy carries the own fields, and its size counts the names.
  std::unique_ptr<TDiskSizePlugin> diskCopy = Disk(0);
  const uint32_t empty = diskCopy->GetSize();
  diskCopy->CopyFrom(*disk);
  EXPECT_EQ(diskCopy->GetUnixDisk(), TString("/dev/sda1"));
  EXPECT_EQ(diskCopy->GetMinimum(), 4096u);
  EXPECT_EQ(diskCopy->GetUnit(), TDiskSizePlugin::kUnitGigabyte);
  EXPECT_TRUE(diskCopy->GetShare());
  EXPECT_EQ(diskCopy->GetSize() - empty, 2u + 9u);
  std::unique_ptr<TProcessPlugin> processCopy = Process(0);
  const uint32_t emptyProcess = processCopy->GetSize();
  processCopy->CopyFrom(*process);
  EXPECT_EQ(processCopy->GetUnixProcessName(), TString("sshd"));
  EXPECT_EQ(processCopy->GetSize() - emptyProcess, 7u + 4u);
}

TEST_F(TDiskProcessPluginTest, TheSameProcessAgentHasTheSameNames) {
  std::unique_ptr<TProcessPlugin> first = Process(2);
  first->SetUnixProcessName("sshd");
  m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("127.0.0.1"));
  std::unique_ptr<TTavrixPlugin> second = Make("TProcessPlugin", 22, "admin", "secret");
  auto& other = dynamic_cast<TProcessPlugin&>(*second);
  other.SetUnixProcessName("sshd");
  EXPECT_TRUE(first->IsSameAgent(other));
  other.SetUnixProcessName("SSHD");
  EXPECT_FALSE(first->IsSameAgent(other));
  other.SetUnixProcessName("sshd");
  other.SetWindowsProcessName("svchost");
  EXPECT_FALSE(first->IsSameAgent(other));
  // Another kind never is.
  std::unique_ptr<TDiskSizePlugin> disk = Disk(2);
  EXPECT_FALSE(first->IsSameAgent(*disk));
}

}  // namespace
}  // namespace ov
