// The free-disk-space and process agents and the host lists on a Unix host: a private sshd
// and telnetd on loopback, whose test user finds a scripted "df" and "ps" first on its PATH
// (sshd sets it for the user, the Telnet log-in shell's ~/.profile does). Each script prints
// the layout a case stored, or runs the host's own program when none is stored.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "agents/TDiskSizePlugin.h"
#include "agents/TProcessPlugin.h"
#include "clients/TTelnetSession.h"
#include "platform/ChildProcess.h"
#include "platform/DiskSpace.h"
#include "testing/TAgentTestBase.h"
#include "testing/TSshdPeer.h"
#include "testing/TTelnetdPeer.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr const char* kUser = "ovtest";
constexpr const char* kSshPassword = "ssh-Secret1";
// The Telnet shell's prompt: no process's command line ends in it, so a listing is read whole.
constexpr const char* kPrompt = "ovt-ready%";

constexpr const char* kDfHeader = "Filesystem     1K-blocks     Used Available Use% Mounted on\n";
constexpr const char* kPsLayout =
    "UID          PID    PPID  C STIME TTY          TIME CMD\n"
    "root           1       0  0 Dec15 ?        00:00:01 /sbin/init quiet\n"
    "ovtest      4242       1  0 10:22 pts/0    00:00:00 bash --login\n"
    "ovtest      4243    4242  0 10:22 pts/0    00:00:00 ps -e -f\n";

// The file system that holds "/" as df names it (its first column).
std::string RootDevice() {
  platform::ChildProcess df;
  if (df.Start({"/usr/bin/df", "-k", "/"})) return "";
  df.Wait();
  TPtrArray<TPtrArray<TString>> lines;
  THostResourcePlugin::TakeListLines(TString(df.Output()), lines);
  return lines.GetCount() > 0 && lines.GetAt(0).GetCount() > 0 ? lines.GetAt(0).GetAt(0).Str()
                                                               : "";
}

uint64_t FreeMegabytesOfRoot() {
  platform::DiskSpace space;
  EXPECT_FALSE(platform::GetDiskSpace("/", space));
  return space.freeBytes >> 20;
}

// The lowest and highest free space of the root file system while it lives. Other tests and
// builds write and delete files there meanwhile, so the free space can rise and fall back
// within a test: the value df read lies between what was seen, not between a reading before
// and one after.
class TRootFreeSpaceWatch {
 public:
  TRootFreeSpaceWatch() {
    m_lowest = m_highest = FreeMegabytesOfRoot();
    m_thread = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        Note(FreeMegabytesOfRoot());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  // Stops watching after one more reading; the figures are read after this only.
  void Stop() {
    m_thread.request_stop();
    m_thread.join();
    Note(FreeMegabytesOfRoot());
  }
  uint64_t Lowest() const { return m_lowest; }
  uint64_t Highest() const { return m_highest; }

 private:
  void Note(uint64_t megabytes) {
    m_lowest = std::min(m_lowest, megabytes);
    m_highest = std::max(m_highest, megabytes);
  }
  uint64_t m_lowest = 0;
  uint64_t m_highest = 0;
  std::jthread m_thread;
};

class TDiskProcessPeerTest : public TAgentTestBase {
 protected:
  TDiskProcessPeerTest() {
    m_context.SetRootFolder(m_root.Path() + "/");
    // The servers' user must reach the scripts and their layouts.
    ::chmod(m_bin.Path().c_str(), 0755);
    for (const char* program : {"df", "ps"}) {
      const std::string layout = Layout(program);
      std::ofstream(m_bin.File(program))
          << "#!/bin/sh\n"
             "if [ -f '" << layout << "' ]; then cat '" << layout << "'\n"
          << "else exec /usr/bin/" << program << " \"$@\"; fi\n";
      ::chmod(m_bin.File(program).c_str(), 0755);
    }
    m_context.SetTelnetSessionMaker([] {
      auto session = std::make_unique<TTelnetSession>();
      session->SetPrompts("login", "password", kPrompt, "exit,quit");
      return session;
    });
  }

  std::string Layout(const char* program) const { return m_bin.File(std::string(program) + ".out"); }
  // What the scripted program prints from now on; empty: the host's own program runs.
  void StoreLayout(const char* program, const std::string& layout) {
    std::filesystem::remove(Layout(program));
    if (!layout.empty()) std::ofstream(Layout(program)) << layout;
  }

  std::unique_ptr<TSshdPeer> StartSshd() {
    auto peer = std::make_unique<TSshdPeer>(std::vector<std::string>{
        std::string("Match User ") + kUser, "SetEnv PATH=" + m_bin.Path() + ":/usr/bin:/bin"});
    EXPECT_TRUE(peer->IsRunning()) << peer->GetStartError();
    return peer;
  }
  std::unique_ptr<TTelnetdPeer> StartTelnetd() {
    auto peer = std::make_unique<TTelnetdPeer>();
    EXPECT_TRUE(peer->IsRunning()) << peer->GetStartError();
    std::ofstream(peer->GetWorkDir() + "/home/.profile")
        << "PATH='" << m_bin.Path() << "':$PATH\nexport PATH\nPS1='" << kPrompt << " '\n";
    return peer;
  }

  // A new agent on an owner already known as a Unix host.
  template <typename TAgent>
  std::unique_ptr<TAgent> OnUnixHost(const char* className, uint16_t port,
                                     const std::string& password, bool telnet) {
    m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("127.0.0.1"));
    m_owner->SetHostTypeIfUnset(THostResourcePlugin::kUnixHost);
    std::unique_ptr<TAgent> agent(
        dynamic_cast<TAgent*>(Make(className, port, kUser, password).release()));
    agent->SetTelnetOption(telnet);
    return agent;
  }

  TTempDir m_bin;
};

// A program the test starts and ends again, whatever the test's outcome.
class TSleeper {
 public:
  TSleeper() { m_error = m_process.Start({"sleep", "777"}).Text(); }
  ~TSleeper() {
    if (!m_error.empty()) return;
    m_process.Signal(SIGKILL);
    m_process.Wait();
  }
  const std::string& GetStartError() const { return m_error; }
  pid_t Pid() const { return m_process.Pid(); }

 private:
  platform::ChildProcess m_process;
  std::string m_error;
};

TEST_F(TDiskProcessPeerTest, TheRootFileSystemOfTheRealDf) {
  const std::string device = RootDevice();
  ASSERT_FALSE(device.empty());
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  std::unique_ptr<TTelnetdPeer> telnetd = StartTelnetd();
  ASSERT_TRUE(sshd->IsRunning());
  ASSERT_TRUE(telnetd->IsRunning());
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "Telnet" : "SSH2");
    // Over SSH2 df is asked for the name alone, which it finds only as a device path.
    if (!telnet && device[0] != '/') {
      ADD_FAILURE() << "the root file system " << device << " is no device df can be asked for";
      continue;
    }
    auto disk = OnUnixHost<TDiskSizePlugin>(
        "TDiskSizePlugin", telnet ? telnetd->GetPort() : sshd->GetPort(),
        telnet ? telnetd->GetPassword() : kSshPassword, telnet);
    disk->SetUnixDisk(TString(device));
    disk->SetMinimum(1);
    TRootFreeSpaceWatch watch;
    EXPECT_TRUE(disk->Test(true)) << disk->GetResultText().Str();
    watch.Stop();
    const std::vector<float> stored = Stored(*disk, TDiskSizePlugin::kParameter);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_GE(stored[0], static_cast<double>(watch.Lowest()) - 1);
    EXPECT_LE(stored[0], static_cast<double>(watch.Highest()) + 1);
    EXPECT_EQ(disk->GetErrorLogCount(), 0);
  }
}

TEST_F(TDiskProcessPeerTest, StoredDfLayoutsOverSsh2) {
  enum class TText { kMegabytes, kGigabytes, kNotFound };
  static const struct {
    const char* label;
    const char* disk;
    std::string layout;
    TText text;
    float stored;
  } kCases[] = {
      {"1023.5 MB", "/dev/sda1", std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /\n",
       TText::kMegabytes, 1023.5f},
      {"1024.0 MB", "/dev/sda1", std::string(kDfHeader) + "/dev/sda1 5000000 100 1048576 50% /\n",
       TText::kGigabytes, 1024.0f},
      {"a wrapped line", "/dev/mapper/very-long-volume-name",
       std::string(kDfHeader) + "/dev/mapper/very-long-volume-name\n"
                                "     10321208   2817544   6979380  29% /\n",
       TText::kNotFound, -10000.0f},
      {"a mount point", "/", std::string(kDfHeader) + "/dev/sda1 5000000 100 1048064 50% /\n",
       TText::kNotFound, -10000.0f},
  };
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  ASSERT_TRUE(sshd->IsRunning());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    StoreLayout("df", c.layout);
    auto disk = OnUnixHost<TDiskSizePlugin>("TDiskSizePlugin", sshd->GetPort(), kSshPassword,
                                            false);
    disk->SetUnixDisk(c.disk);
    disk->SetMinimum(50);
    EXPECT_EQ(disk->Test(true), c.text != TText::kNotFound) << disk->GetResultText().Str();
    EXPECT_EQ(Stored(*disk, TDiskSizePlugin::kParameter), std::vector<float>{c.stored});
    switch (c.text) {
      case TText::kMegabytes:
        EXPECT_EQ(disk->GetResultText(), TString::Formatted(Text(356).CStr(), c.disk, 1023));
        break;
      case TText::kGigabytes:
        EXPECT_EQ(disk->GetResultText(), TString::Formatted(Text(535).CStr(), c.disk, 1.0));
        break;
      case TText::kNotFound:
        EXPECT_EQ(disk->GetResultText(), Text(2));
        EXPECT_EQ(disk->GetErrorLogCount(), 1);
        break;
    }
  }

  // The gigabyte unit: the stored values are shown divided by 1024, the threshold too.
  StoreLayout("df", std::string(kDfHeader) + "/dev/sda1 5000000 100 2097152 50% /\n");
  auto disk = OnUnixHost<TDiskSizePlugin>("TDiskSizePlugin", sshd->GetPort(), kSshPassword,
                                          false);
  disk->SetUnixDisk("/dev/sda1");
  disk->SetMinimum(1024);
  disk->SetUnit(TDiskSizePlugin::kUnitGigabyte);
  disk->AttachStatistics(false);
  EXPECT_TRUE(disk->Test(true)) << disk->GetResultText().Str();
  TPtrArray<TStatSample> samples;
  ASSERT_TRUE(disk->GetStatisticsStore(4)->CopySamples(samples, 1000));
  ASSERT_EQ(samples.GetCount(), 1);
  EXPECT_EQ(samples.GetAt(0).value, 2048.0f);
  disk->ConvertStatisticsValues(4, samples);
  EXPECT_EQ(samples.GetAt(0).value, 2.0f);
  EXPECT_EQ(disk->FindStatisticsParameter(4)->GetUnit(), TString("GB"));
  EXPECT_EQ(disk->FindStatisticsParameter(4)->GetMarkerLine1(), 1.0);
}

// A name that tries to end the quoted word and add a command reaches df as one argument.
TEST_F(TDiskProcessPeerTest, AFileSystemNameNeverAddsACommand) {
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  ASSERT_TRUE(sshd->IsRunning());
  TTempDir target;
  ::chmod(target.Path().c_str(), 0777);
  const std::string pwned = target.File("ovt-pwned");
  auto disk = OnUnixHost<TDiskSizePlugin>("TDiskSizePlugin", sshd->GetPort(), kSshPassword,
                                          false);
  disk->SetUnixDisk(TString("x'; touch " + pwned + "; '"));
  EXPECT_FALSE(disk->Test(true));
  EXPECT_EQ(disk->GetResultText(), Text(2));
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(TDiskProcessPeerTest, ASleepOfTheRealPsIsFoundInAnyCase) {
  TSleeper sleeper;
  ASSERT_EQ(sleeper.GetStartError(), "");
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  std::unique_ptr<TTelnetdPeer> telnetd = StartTelnetd();
  ASSERT_TRUE(sshd->IsRunning());
  ASSERT_TRUE(telnetd->IsRunning());
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "Telnet" : "SSH2");
    auto process = OnUnixHost<TProcessPlugin>(
        "TProcessPlugin", telnet ? telnetd->GetPort() : sshd->GetPort(),
        telnet ? telnetd->GetPassword() : kSshPassword, telnet);
    process->SetUnixProcessName("SLEEP");
    EXPECT_TRUE(process->Test(true)) << process->GetResultText().Str();
    EXPECT_EQ(process->GetErrorLogCount(), 0);
    // A name no process has.
    process->SetUnixProcessName("no-such-process-ovt");
    EXPECT_FALSE(process->Test(true));
    EXPECT_EQ(process->GetResultText(),
              TString::Formatted(Text(21).CStr(), "no-such-process-ovt"));
  }
  // A wrong password: the bare error is the result.
  auto process =
      OnUnixHost<TProcessPlugin>("TProcessPlugin", sshd->GetPort(), "wrong-password", false);
  process->SetUnixProcessName("sleep");
  EXPECT_FALSE(process->Test(true));
  EXPECT_EQ(process->GetResultText(), TString("Authentication failed"));
  ASSERT_EQ(process->GetErrorLogCount(), 1);
  EXPECT_EQ(process->GetErrorLogEntry(0)->GetMessage(),
            TString::Formatted(Text(20).CStr(), "Authentication failed"));
}

// On a real host the test user's name and short words such as "ps" also appear in other
// processes' lines: these cases run on a stored layout only.
TEST_F(TDiskProcessPeerTest, StoredPsLayoutsOverSsh2) {
  static const struct {
    const char* name;
    bool passed;
  } kCases[] = {
      {"PID", false},  {"CMD", false},  {"ovtest", false}, {"ps", false},
      {"quiet", true}, {"LOGIN", true}, {"bash", true},
  };
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  ASSERT_TRUE(sshd->IsRunning());
  StoreLayout("ps", kPsLayout);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto process = OnUnixHost<TProcessPlugin>("TProcessPlugin", sshd->GetPort(), kSshPassword,
                                              false);
    process->SetUnixProcessName(c.name);
    EXPECT_EQ(process->Test(true), c.passed) << process->GetResultText().Str();
    EXPECT_EQ(process->GetErrorLogCount(), c.passed ? 0 : 1);
  }
}

TEST_F(TDiskProcessPeerTest, HostListsOverSsh2AndTelnet) {
  const std::string device = RootDevice();
  ASSERT_FALSE(device.empty());
  TSleeper sleeper;
  ASSERT_EQ(sleeper.GetStartError(), "");
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  std::unique_ptr<TTelnetdPeer> telnetd = StartTelnetd();
  ASSERT_TRUE(sshd->IsRunning());
  ASSERT_TRUE(telnetd->IsRunning());
  const std::string pid = std::to_string(sleeper.Pid());
  const std::string parent = std::to_string(::getpid());
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "Telnet" : "SSH2");
    const uint16_t port = telnet ? telnetd->GetPort() : sshd->GetPort();
    const TString password(telnet ? telnetd->GetPassword() : kSshPassword);
    TPtrArray<TString> disks;
    ASSERT_TRUE(TDiskSizePlugin::ListUnixDisks(m_context, "127.0.0.1", port, kUser, password,
                                               disks, telnet));
    std::vector<std::string> names;
    for (const TString& name : disks) names.push_back(name.Str());
    EXPECT_NE(std::find(names.begin(), names.end(), device), names.end())
        << ::testing::PrintToString(names);

    TPtrArray<TRefPtr<TUnixProcessInfo>> processes;
    ASSERT_TRUE(TProcessPlugin::ListUnixProcesses(m_context, "127.0.0.1", port, kUser, password,
                                                  processes, telnet));
    bool listed = false;
    for (const TRefPtr<TUnixProcessInfo>& process : processes) {
      if (process->GetProcessId().Str() != pid) continue;
      listed = true;
      EXPECT_EQ(process->GetParentProcessId().Str(), parent);
      EXPECT_EQ(process->GetCommand(), TString("sleep"));
    }
    EXPECT_TRUE(listed) << "sleep " << pid << " among " << processes.GetCount();

    // A failed log-on lists nothing.
    TPtrArray<TString> none;
    EXPECT_FALSE(TDiskSizePlugin::ListUnixDisks(m_context, "127.0.0.1", port, kUser,
                                                "wrong-password", none, telnet));
    TPtrArray<TRefPtr<TUnixProcessInfo>> noProcesses;
    EXPECT_FALSE(TProcessPlugin::ListUnixProcesses(m_context, "127.0.0.1", port, kUser,
                                                   "wrong-password", noProcesses, telnet));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(noProcesses.GetCount(), 0);
  }
}

}  // namespace
}  // namespace ov
