// Runs the real orvanta executable in a root folder of its own and checks the system log it
// leaves: a console run stopped with SIGINT writes the start and stop messages, and the file
// stays well-formed XML whatever bytes the messages hold (the texts come from resource.lng,
// which the second test packs with bytes of every kind).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TXmlSystemLog.h"
#include "platform/ChildProcess.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
using platform::ChildProcess;

class OrvantaSystemLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(OV_BINARY_DIR + "/bin/orvanta", m_root.File("orvanta"));
    // The chart font ships beside the executable.
    std::filesystem::copy_file(OV_BINARY_DIR + "/bin/font.kfv", m_root.File("font.kfv"));
    unsetenv("NOTIFY_SOCKET");
  }

  // Starts `orvanta -d`, lets it run for 2 s and stops it with SIGINT.
  void RunForTwoSeconds() {
    ChildProcess server;
    ASSERT_FALSE(server.Start({m_root.File("orvanta"), "-d"}));
    // The two seconds count from the console line after which SIGINT stops the server: on a
    // loaded machine the start of the process alone can take longer than that.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (server.OutputSoFar().find("Debugging Orvanta.") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      ASSERT_FALSE(server.Wait(20ms)) << "orvanta -d ended by itself: " << server.OutputSoFar();
    }
    ASSERT_FALSE(server.Wait(2s)) << "orvanta -d ended by itself: " << server.OutputSoFar();
    ASSERT_FALSE(server.Signal(SIGINT));
    ASSERT_TRUE(server.Wait(10s)) << "orvanta -d did not stop after SIGINT";
    EXPECT_EQ(server.ExitCode(), 0) << server.ErrorOutput();
  }

  std::string LogPath() const { return m_root.File("logs/systemlog.xml"); }

  void ExpectWellFormed() const {
    const platform::Error error = platform::ChildProcess::Run({"xmllint", "--noout", LogPath()});
    EXPECT_FALSE(error) << error.Text();
  }

  std::vector<std::string> MessagesReadBack() const {
    TXmlSystemLog reader(60, TString(m_root.File("logs")));
    TXmlSystemLog::TEntryList found;
    EXPECT_TRUE(reader.Search(&found, "2000-01-01 00:00:00", "2100-01-01 00:00:00", nullptr,
                              nullptr, nullptr, nullptr));
    std::vector<std::string> messages;
    for (const auto& entry : found) messages.push_back(entry->m_message.Str());
    return messages;
  }

  TTempDir m_root;
};

TEST_F(OrvantaSystemLogTest, StopWithSigintWritesStartAndStopMessages) {
  std::filesystem::copy_file(OV_BINARY_DIR + "/bin/resource.lng", m_root.File("resource.lng"));
  RunForTwoSeconds();
  ASSERT_TRUE(std::filesystem::exists(LogPath()));
  ExpectWellFormed();
  const std::vector<std::string> messages = MessagesReadBack();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.front(), "Orvanta 2.1 started.");
  EXPECT_EQ(messages.back(), "Orvanta stopped.");
}

// The chart font lies beside the executable; without it the server says so and runs on.
TEST_F(OrvantaSystemLogTest, ChartFontIsLoadedOrMissedAtStart) {
  static const struct {
    const char* name;
    bool withFont;
  } kCases[] = {{"with font.kfv", true}, {"without font.kfv", false}};
  std::filesystem::copy_file(OV_BINARY_DIR + "/bin/resource.lng", m_root.File("resource.lng"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_root.File("logs"));
    std::filesystem::remove(m_root.File("font.kfv"));
    if (c.withFont) {
      std::filesystem::copy_file(OV_BINARY_DIR + "/bin/font.kfv", m_root.File("font.kfv"));
    }
    RunForTwoSeconds();
    const std::vector<std::string> messages = MessagesReadBack();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Failed to load font file font.kfv"),
              c.withFont ? 0 : 1);
    EXPECT_EQ(messages.back(), "Orvanta stopped.");
  }
}

TEST_F(OrvantaSystemLogTest, AnyBytesInTheMessagesKeepTheFileWellFormed) {
  // Start and stop messages holding UTF-8 names, lone Windows-1252 bytes, control bytes and
  // markup characters.
  const std::string source = m_root.File("texts.txt");
  {
    std::ofstream out(source, std::ios::binary);
    out << "[ENG]\n"
        << "126\tGy\xC5\x91r stopped <&> \xE9 \x91 \x01\x1B.\n"
        << "129\t\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 %s started <&> \xE9 \x91 \x02.\n";
  }
  ASSERT_FALSE(ChildProcess::Run(
      {OV_BINARY_DIR + "/tools/ov_lngpack", source, m_root.File("resource.lng")}));
  RunForTwoSeconds();
  ExpectWellFormed();
  const std::vector<std::string> messages = MessagesReadBack();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.front(),
            "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 2.1 started <&> \xC3\xA9 \xE2\x80\x98 .");
  EXPECT_EQ(messages.back(), "Gy\xC5\x91r stopped <&> \xC3\xA9 \xE2\x80\x98 .");
}

}  // namespace
}  // namespace ov
