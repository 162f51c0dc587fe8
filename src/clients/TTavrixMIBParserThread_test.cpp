#include "clients/TTavrixMIBParserThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clients/TMibTree.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeClientContext.h"
#include "testing/TFakeClock.h"
#include "testing/TTempDir.h"
#include "testing/TTimeZoneGuard.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 20000ms;

// 5 March 2006, 09:07:02 UTC.
constexpr std::time_t kImportTime = 1141549622;

constexpr const char* kIfMib =
    "IF-MIB DEFINITIONS ::= BEGIN\n"
    "IMPORTS MODULE-IDENTITY, OBJECT-TYPE FROM SNMPv2-SMI;\n"
    "mib-2 OBJECT IDENTIFIER ::= { mgmt 1 }\n"
    "interfaces OBJECT IDENTIFIER ::= { mib-2 2 }\n"
    "ifNumber OBJECT-TYPE\n"
    "    SYNTAX  INTEGER\n"
    "    ACCESS  read-only\n"
    "    STATUS  mandatory\n"
    "    DESCRIPTION \"The number of network interfaces\"\n"
    "    ::= { interfaces 1 }\n"
    "END\n";
// Its only object hangs below a name nobody defines.
constexpr const char* kBrokenMib = "lost OBJECT-TYPE SYNTAX INTEGER ::= { nowhere 1 }\n";

// A client context on a fake clock in a fresh root folder, and the thread under test with a
// tree of its own. Local time is UTC, so the stamps are fixed.
class TTavrixMIBParserThreadTest : public ::testing::Test {
 protected:
  TTavrixMIBParserThreadTest() : m_zone("UTC0"), m_root(true), m_clock(kImportTime) {
    m_context.SetRootFolder(m_root.Path() + "/");
    m_context.SetClock(m_clock);
    m_context.SetLogObserver([this](const TString& text, uint32_t group) {
      m_recorder.Record("log " + std::to_string(group) + ": " + text.Str());
    });
    fs::create_directory(m_root.File("mib_parser"));
    m_recorder.Clear();
  }
  ~TTavrixMIBParserThreadTest() override { m_thread.reset(); }

  void Drop(const std::string& name, const char* text) {
    std::ofstream(m_root.File("mib_parser/" + name)) << text;
  }
  std::string Queued(const std::string& name) const {
    return m_context.MakeRootPath(("mib_parser/" + name).c_str()).Str();
  }
  bool Exists(const std::string& name) const {
    return fs::exists(fs::symlink_status(m_root.File("mib_parser/" + name)));
  }
  void Start() {
    m_thread = std::make_unique<TTavrixMIBParserThread>(m_context, *m_tree);
    ASSERT_EQ(m_thread->Start(), 0);
  }
  // Waits for the thread's next look at the folder.
  bool WaitForPass(int passes) {
    return WaitUntil([&] { return m_thread->GetPassCount() >= passes; }, kPatience);
  }
  std::vector<std::string> Logged() const { return m_recorder.GetCallsStartingWith("log "); }

  TTimeZoneGuard m_zone;
  TTempDir m_root;
  TFakeClock m_clock;
  TCallRecorder m_recorder;
  TFakeClientContext m_context;
  TRefPtr<TMibTree> m_tree = MakeRef<TMibTree>();
  std::unique_ptr<TTavrixMIBParserThread> m_thread;
};

TEST_F(TTavrixMIBParserThreadTest, ImportsGoodFilesAndMarksEveryFileDone) {
  Drop("if.mib", kIfMib);
  Drop("broken.mib", kBrokenMib);
  Start();
  ASSERT_TRUE(WaitForPass(1));
  m_thread->Stop();

  EXPECT_TRUE(Exists("if_200635090702.ok"));
  EXPECT_TRUE(Exists("broken_200635090702.bad"));
  EXPECT_FALSE(Exists("if.mib"));
  EXPECT_FALSE(Exists("broken.mib"));
  // 57 built-in OIDs and the three names of the file.
  const std::vector<std::string> expected = {
      "log 0: MIB parser started , 2 MIB files in queue.",
      "log 0: Error when compiling MIB file " + Queued("broken.mib") +
          ", Cannot merge imported tree, incoming root node parent not found",
      "log 0: MIB file " + Queued("if.mib") + " successfully imported, 60 new entries added.",
  };
  EXPECT_EQ(Logged(), expected);
  EXPECT_TRUE(fs::exists(m_root.File("tavrixmib.kvb")));
  const TMibNode* node = m_tree->FindNode("1.3.6.1.2.1.2.1");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetName(), "ifNumber");
}

TEST_F(TTavrixMIBParserThreadTest, FindsFilesInAnyCaseAndTheNextPassComes61SecondsLater) {
  Drop("IF-MIB.MIB", kIfMib);
  Start();
  ASSERT_TRUE(WaitForPass(1));
  EXPECT_TRUE(Exists("IF-MIB_200635090702.ok"));

  // The same file again, and a name its stamp would take: the next pass imports nothing new
  // and numbers the name.
  Drop("if.mib", kIfMib);
  Drop("if_200635090803.ok", "earlier");
  m_clock.Advance(61);
  ASSERT_TRUE(WaitForPass(2));
  m_thread->Stop();
  EXPECT_TRUE(Exists("if_200635090803-2.ok"));
  EXPECT_TRUE(Exists("if_200635090803.ok"));
  EXPECT_EQ(m_recorder.Count("log 0: MIB file " + Queued("if.mib") +
                             " successfully imported, no new entries found."),
            1);
}

TEST_F(TTavrixMIBParserThreadTest, AnEmptyFolderLogsNothing) {
  Start();
  ASSERT_TRUE(WaitForPass(1));
  m_clock.Advance(61);
  ASSERT_TRUE(WaitForPass(2));
  m_thread->Stop();
  EXPECT_TRUE(Logged().empty());
  EXPECT_FALSE(fs::exists(m_root.File("tavrixmib.kvb")));
}

TEST_F(TTavrixMIBParserThreadTest, AnUnreadableFileStaysAndTheOthersAreImported) {
  Drop("if.mib", kIfMib);
  fs::create_symlink(m_root.File("mib_parser/gone"), m_root.File("mib_parser/x.mib"));
  Start();
  ASSERT_TRUE(WaitForPass(1));
  EXPECT_TRUE(Exists("if_200635090702.ok"));
  EXPECT_TRUE(Exists("x.mib"));
  const std::string cannotLoad =
      "log 0: Cannot load MIB file " + Queued("x.mib") + ", error when opening file.";
  EXPECT_EQ(m_recorder.Count(cannotLoad), 1);
  EXPECT_EQ(m_recorder.Count("log 0: MIB file " + Queued("if.mib") +
                             " successfully imported, 60 new entries added."),
            1);

  // It is tried again at the next pass.
  m_clock.Advance(61);
  ASSERT_TRUE(WaitForPass(2));
  m_thread->Stop();
  EXPECT_EQ(m_recorder.Count(cannotLoad), 2);
  EXPECT_EQ(m_recorder.Count("log 0: MIB parser started , 1 MIB files in queue."), 1);
  EXPECT_EQ(m_recorder.Count("log 0: Failed while preprocessing MIB files"), 0);
}

TEST_F(TTavrixMIBParserThreadTest, AStopDuringAPassEndsItSoon) {
  constexpr int kFiles = 200;
  for (int file = 0; file < kFiles; ++file) {
    std::string text = "m" + std::to_string(file) + " OBJECT IDENTIFIER ::= { enterprises " +
                       std::to_string(10000 + file) + " }\n";
    for (int object = 0; object < 100; ++object) {
      text += "o" + std::to_string(file) + "x" + std::to_string(object) +
              " OBJECT-TYPE SYNTAX INTEGER ACCESS read-only STATUS mandatory DESCRIPTION "
              "\"An object of the test\" ::= { m" +
              std::to_string(file) + " " + std::to_string(object + 1) + " }\n";
    }
    Drop("f" + std::to_string(1000 + file) + ".mib", text.c_str());
  }
  Start();
  ASSERT_TRUE(m_recorder.WaitFor("log 0: MIB parser started , 200 MIB files in queue.", 1,
                                 kPatience));
  const auto asked = std::chrono::steady_clock::now();
  m_thread->Stop();
  const auto took = std::chrono::steady_clock::now() - asked;
  // The thread looks for the stop between files; one file takes far less than this.
  EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  int done = 0;
  for (const auto& entry : fs::directory_iterator(m_root.File("mib_parser"))) {
    if (entry.path().extension() == ".ok") ++done;
  }
  EXPECT_LT(done, kFiles);
}

TEST_F(TTavrixMIBParserThreadTest, AFileThatCannotBeRenamedForAnotherReasonIsDeleted) {
  Start();
  m_thread->Stop();
  static const struct {
    std::string name;
    std::string kept;  // empty: deleted
  } kCases[] = {
      // The stamped name would be longer than a file name may be.
      {std::string(250, 'n') + ".mib", ""},
      // Without an extension the name stays, also under a folder with a dot in its name.
      {"plain", "plain"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Drop(c.name, kIfMib);
    m_thread->MarkFileDone(TString(m_root.File("mib_parser/" + c.name)), true);
    EXPECT_EQ(Exists(c.name), !c.kept.empty());
  }
  fs::create_directory(m_root.File("mib_parser/dotted.d"));
  Drop("dotted.d/plain", kIfMib);
  m_thread->MarkFileDone(TString(m_root.File("mib_parser/dotted.d/plain")), false);
  EXPECT_TRUE(Exists("dotted.d/plain"));
}

}  // namespace
}  // namespace ov
