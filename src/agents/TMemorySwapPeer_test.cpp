// The free-memory and paging-file agents on a Unix host: a private sshd and telnetd on
// loopback, whose test user finds a scripted "free" first on its PATH (sshd sets it for the
// user, the Telnet log-in shell's ~/.profile does). The script prints the layout a case
// stored, or runs the host's own free when none is stored.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agents/TMemorySizePlugin.h"
#include "agents/TSwapSizePlugin.h"
#include "clients/TTelnetSession.h"
#include "clients/perf/TPerfDataReader.h"
#include "testing/TAgentTestBase.h"
#include "testing/TBuiltPerfSource.h"
#include "testing/TSshdPeer.h"
#include "testing/TTelnetdPeer.h"

namespace ov {
namespace {

constexpr const char* kUser = "ovtest";
constexpr const char* kSshPassword = "ssh-Secret1";

// Layouts of "free -m".
constexpr const char* kCurrentLayout =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:            7953        2510        1200         210        4571        5443\n"
    "Swap:           2048         512        1536\n";
constexpr const char* kBuffersLayout =
    "             total       used       free     shared    buffers     cached\n"
    "Mem:          3952       3806        146          0        195       2880\n"
    "-/+ buffers/cache:        730       3221\n"
    "Swap:          4094          0       4094\n";
constexpr const char* kNoSwapLayout =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:            7953        2510        1200         210        4571        5443\n"
    "Swap:              0           0           0\n";
// Cut off in the memory line.
constexpr const char* kTruncatedMemoryLayout =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:            7953        2510";
// Cut off in the swap line, without its line feed.
constexpr const char* kTruncatedLayout =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:            7953\n"
    "Swap:           2048         512";

class TMemorySwapPeerTest : public TAgentTestBase {
 protected:
  TMemorySwapPeerTest() {
    m_context.SetRootFolder(m_root.Path() + "/");
    // The servers' user must reach the script and its layout.
    ::chmod(m_bin.Path().c_str(), 0755);
    std::ofstream(Script()) << "#!/bin/sh\n"
                               "if [ -f '" << Layout() << "' ]; then cat '" << Layout() << "'\n"
                               "else exec /usr/bin/free \"$@\"; fi\n";
    ::chmod(Script().c_str(), 0755);
  }

  std::string Script() const { return m_bin.File("free"); }
  std::string Layout() const { return m_bin.File("free.out"); }
  // What the scripted free prints from now on; null: the host's own figures.
  void StoreLayout(const char* layout) {
    std::filesystem::remove(Layout());
    if (layout != nullptr) std::ofstream(Layout()) << layout;
  }
  // The sshd whose test user runs the scripted free.
  std::unique_ptr<TSshdPeer> StartSshd() {
    auto peer = std::make_unique<TSshdPeer>(std::vector<std::string>{
        std::string("Match User ") + kUser, "SetEnv PATH=" + m_bin.Path() + ":/usr/bin:/bin"});
    EXPECT_TRUE(peer->IsRunning()) << peer->GetStartError();
    return peer;
  }

  // A new agent on an owner already known as a Unix host.
  std::unique_ptr<TTavrixPlugin> OnUnixHost(const char* className, uint16_t port,
                                            const std::string& password = kSshPassword) {
    m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("127.0.0.1"));
    m_owner->SetHostTypeIfUnset(THostResourcePlugin::kUnixHost);
    return Make(className, port, kUser, password);
  }

  TTempDir m_bin;
};

TEST_F(TMemorySwapPeerTest, LayoutsOverSsh2) {
  // The texts a case expects.
  enum class TText { kFree, kBelow, kUnexpected, kNone, kNoSwap };
  static const struct {
    const char* label;
    const char* className;
    const char* layout;
    double minimum;
    bool regular;
    bool passed;
    TText text;
    double value;  // the reading (free megabytes or free percent)
    float stored;
  } kCases[] = {
      {"memory, current procps", "TMemorySizePlugin", kCurrentLayout, 1200, true, true,
       TText::kFree, 1200, 1200.0f},
      {"memory, one megabyte below", "TMemorySizePlugin", kCurrentLayout, 1201, true, false,
       TText::kBelow, 1200, 1200.0f},
      {"memory below, without an error record", "TMemorySizePlugin", kCurrentLayout, 5000,
       false, true, TText::kFree, 1200, 1200.0f},
      {"memory, procps with a buffers line", "TMemorySizePlugin", kBuffersLayout, 100, true,
       true, TText::kFree, 146, 146.0f},
      {"memory, truncated", "TMemorySizePlugin", kTruncatedMemoryLayout, 1, true, false,
       TText::kUnexpected, 0, -10000.0f},
      {"swap, current procps", "TSwapSizePlugin", kCurrentLayout, 75, true, true, TText::kFree,
       75, 75.0f},
      {"swap, below", "TSwapSizePlugin", kCurrentLayout, 75.5, true, false, TText::kBelow, 75,
       75.0f},
      {"swap below, without an error record", "TSwapSizePlugin", kCurrentLayout, 90, false,
       true, TText::kFree, 75, 75.0f},
      {"swap, procps with a buffers line", "TSwapSizePlugin", kBuffersLayout, 100, true, true,
       TText::kFree, 100, 100.0f},
      {"swap, no swap space", "TSwapSizePlugin", kNoSwapLayout, 50, true, false, TText::kNoSwap,
       0, -10000.0f},
      {"swap, truncated", "TSwapSizePlugin", kTruncatedLayout, 50, true, false, TText::kNone, 0,
       -10000.0f},
  };
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  ASSERT_TRUE(sshd->IsRunning());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    StoreLayout(c.layout);
    std::unique_ptr<TTavrixPlugin> agent = OnUnixHost(c.className, sshd->GetPort());
    const bool memory = std::string(c.className) == "TMemorySizePlugin";
    if (memory) {
      dynamic_cast<TMemorySizePlugin&>(*agent).SetMinimum(static_cast<uint32_t>(c.minimum));
    } else {
      dynamic_cast<TSwapSizePlugin&>(*agent).SetMinimum(static_cast<float>(c.minimum));
    }
    EXPECT_EQ(agent->Test(c.regular), c.passed) << agent->GetResultText().Str();
    EXPECT_EQ(Stored(*agent, memory ? 10 : 8), std::vector<float>{c.stored});
    TString free;
    TString below;
    if (memory) {
      free = TString::Formatted(Text(361).CStr(), static_cast<unsigned>(c.value));
      below = TString::Formatted(Text(32).CStr(), static_cast<unsigned>(c.value),
                                 static_cast<unsigned>(c.minimum));
    } else {
      free = TString::Formatted(Text(349).CStr(), c.value);
      below = TString::Formatted(Text(26).CStr(), c.value,
                                 static_cast<double>(static_cast<float>(c.minimum)));
    }
    switch (c.text) {
      case TText::kFree:
        EXPECT_EQ(agent->GetResultText(), free);
        EXPECT_EQ(agent->GetErrorLogCount(), 0);
        break;
      case TText::kBelow:
        // The memory agent keeps the reading as its result, the paging-file agent the failure.
        EXPECT_EQ(agent->GetResultText(), memory ? free : below);
        EXPECT_EQ(Errors(*agent), std::vector<std::string>{below.Str()});
        break;
      case TText::kUnexpected:
        EXPECT_EQ(agent->GetResultText(), Text(2));
        EXPECT_EQ(Errors(*agent), std::vector<std::string>{Text(2).Str()});
        break;
      case TText::kNone:
        EXPECT_EQ(agent->GetResultText(), TString());
        EXPECT_EQ(agent->GetErrorLogCount(), 0);
        break;
      case TText::kNoSwap:
        EXPECT_EQ(agent->GetResultText(), "The host has no swap space (minimum 50.0% free).");
        EXPECT_EQ(Errors(*agent), std::vector<std::string>{agent->GetResultText().Str()});
        break;
    }
  }

  // The host's own free: the memory line only (the host may have no swap).
  StoreLayout(nullptr);
  std::unique_ptr<TTavrixPlugin> agent = OnUnixHost("TMemorySizePlugin", sshd->GetPort());
  dynamic_cast<TMemorySizePlugin&>(*agent).SetMinimum(1);
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  const std::vector<float> stored = Stored(*agent, 10);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_GT(stored[0], 0.0f);
  EXPECT_EQ(agent->GetResultText(),
            TString::Formatted(Text(361).CStr(), static_cast<unsigned>(stored[0])));
}

TEST_F(TMemorySwapPeerTest, AWrongPasswordOverSsh2) {
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  ASSERT_TRUE(sshd->IsRunning());
  static const struct {
    const char* className;
    uint32_t format;
    uint8_t parameter;
  } kCases[] = {{"TMemorySizePlugin", 33, 10}, {"TSwapSizePlugin", 27, 8}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<TTavrixPlugin> agent =
        OnUnixHost(c.className, sshd->GetPort(), "wrong-password");
    EXPECT_FALSE(agent->Test(true));
    const TString message =
        TString::Formatted(Text(c.format).CStr(), "Authentication failed");
    EXPECT_EQ(agent->GetResultText(), message);
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{message.Str()});
    EXPECT_EQ(Stored(*agent, c.parameter), std::vector<float>{-10000.0f});
  }
}

// A host of unknown type that is no host this program reads performance data of: the
// Windows try fails, the Unix one passes and makes it a Unix host, and nothing of the tries
// reaches the error record, not even a reading below the minimum.
TEST_F(TMemorySwapPeerTest, AnUnknownRemoteHostIsFoundToBeUnix) {
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  ASSERT_TRUE(sshd->IsRunning());
  auto source = std::make_unique<TBuiltPerfSource>();
  source->AddHost("elsewhere");
  TPerfDataReader reader(std::move(source));
  m_context.SetPerfDataReader(&reader);
  StoreLayout(kCurrentLayout);
  std::unique_ptr<TTavrixPlugin> agent =
      Make("TMemorySizePlugin", sshd->GetPort(), kUser, kSshPassword);
  dynamic_cast<TMemorySizePlugin&>(*agent).SetMinimum(5000);
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_EQ(m_owner->GetHostType(), THostResourcePlugin::kUnixHost);
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  EXPECT_EQ(agent->GetResultText(), TString::Formatted(Text(361).CStr(), 1200u));
  // The Windows try read nothing, the Unix one the free megabytes.
  EXPECT_EQ(Stored(*agent, 10), (std::vector<float>{-10000.0f, 1200.0f}));
  // Known now: the Unix variant alone, with its minimum.
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetErrorLogCount(), 1);
}

TEST_F(TMemorySwapPeerTest, LayoutsOverTelnet) {
  TTelnetdPeer telnetd;
  ASSERT_TRUE(telnetd.IsRunning()) << telnetd.GetStartError();
  std::ofstream(telnetd.GetWorkDir() + "/home/.profile")
      << "PATH='" << m_bin.Path() << "':$PATH\nexport PATH\n";
  m_context.SetTelnetSessionMaker([] {
    auto session = std::make_unique<TTelnetSession>();
    session->SetPrompts("login", "password", ">,$", "exit,quit");
    return session;
  });
  static const struct {
    const char* className;
    const char* layout;
    uint8_t parameter;
    float stored;
  } kCases[] = {{"TMemorySizePlugin", kCurrentLayout, 10, 1200.0f},
                {"TSwapSizePlugin", kBuffersLayout, 8, 100.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    StoreLayout(c.layout);
    std::unique_ptr<TTavrixPlugin> agent =
        OnUnixHost(c.className, telnetd.GetPort(), telnetd.GetPassword());
    agent->SetTelnetOption(true);
    EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
    EXPECT_EQ(Stored(*agent, c.parameter), std::vector<float>{c.stored});
    EXPECT_EQ(agent->GetErrorLogCount(), 0);
  }
}

// The Telnet option with the port left at SSH2's: no log-on prompt ever comes.
TEST_F(TMemorySwapPeerTest, TheTelnetOptionOnTheSsh2Port) {
  std::unique_ptr<TSshdPeer> sshd = StartSshd();
  ASSERT_TRUE(sshd->IsRunning());
  m_context.SetTelnetSessionMaker([] {
    auto session = std::make_unique<TTelnetSession>();
    session->SetPrompts("login", "password", ">,$", "exit,quit");
    return session;
  });
  std::unique_ptr<TTavrixPlugin> agent = OnUnixHost("TMemorySizePlugin", sshd->GetPort());
  agent->SetTelnetOption(true);
  EXPECT_FALSE(agent->Test(true));
  const TString message = TString::Formatted(Text(20).CStr(), "Login failed");
  EXPECT_EQ(agent->GetResultText(), message);
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{message.Str()});
  EXPECT_EQ(Stored(*agent, 10), std::vector<float>{-10000.0f});
}

}  // namespace
}  // namespace ov
