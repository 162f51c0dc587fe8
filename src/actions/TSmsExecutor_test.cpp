#include "actions/TSmsExecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TInitSettings.h"
#include "testing/TFakeActionContext.h"
#include "testing/TFakeClock.h"
#include "testing/TGsmPeer.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kGroup = 5;

// The executor against the phone simulator on a socat pseudo-terminal named by init.cfg's
// com1. The silence that ends a reply is shortened; the PIN wait runs on a fake clock. The
// executor reads its port and clock from a fake context, which keeps the lines it logs.
class TSmsExecutorTest : public ::testing::Test {
 protected:
  void StartPhone(const TGsmPeer::TOptions& options = {}) {
    m_phone = std::make_unique<TGsmPeer>(options);
    ASSERT_TRUE(m_phone->IsRunning()) << m_phone->GetStartError();
    UseDevice(m_phone->GetDevice());
  }
  void UseDevice(const std::string& device) {
    std::ofstream(m_root.File("init.cfg")) << "com1=" << device << "\n";
    m_context.SetInitSettings(TInitSettings::Load(TString(m_root.File("init.cfg"))));
    m_context.SetClock(m_clock);
    m_context.GetProgramSettings().SetGsmPort("COM1");
    m_timeouts.readPerByte = std::chrono::milliseconds(0);
    m_timeouts.readConstant = std::chrono::milliseconds(300);
  }

  static std::unique_ptr<TSmsJob> Job(const std::vector<std::string>& numbers,
                                      const std::string& text = "Host down",
                                      const std::string& pin = "") {
    auto job = std::make_unique<TSmsJob>(kGroup);
    job->text = TString(text);
    job->pin = TString(pin);
    for (const std::string& number : numbers) job->numbers.Add(TString(number));
    return job;
  }
  void Run(const TSmsJob& job) { TSmsExecutor(m_context, m_timeouts).Execute(job); }
  // The system messages as "<group>: <text>", in the order logged.
  Lines Messages() const { return m_context.GetLogLines(); }

  TTempDir m_root;
  TFakeClock m_clock;
  TFakeActionContext m_context;
  TTavrixSMSThread::TTimeouts m_timeouts;
  std::unique_ptr<TGsmPeer> m_phone;
};

TEST_F(TSmsExecutorTest, APinAskedForIsSentAndWaitedFor) {
  StartPhone({"4711", 0, false});
  Run(*Job({"+4917"}, "Host down", "4711"));
  EXPECT_EQ(Messages(), Lines{"5: SMS sent to +4917"});
  EXPECT_EQ(m_phone->Commands(), (Lines{"AT+CPIN?", "AT+CPIN=\"4711\"", "ATZ", "ATE0",
                                        "AT+CMGF=1", "AT+CMGS=\"+4917\""}));
  ASSERT_EQ(m_phone->Messages().size(), 1u);
  EXPECT_EQ(m_phone->Messages()[0].text, "Host down");
  EXPECT_EQ(m_clock.SleptMilliseconds(), 10000);
}

TEST_F(TSmsExecutorTest, NoPinSkipsThePinStepAndItsWait) {
  StartPhone();
  Run(*Job({"+4917"}));
  EXPECT_EQ(Messages(), Lines{"5: SMS sent to +4917"});
  EXPECT_EQ(m_phone->Commands(), (Lines{"ATZ", "ATE0", "AT+CMGF=1", "AT+CMGS=\"+4917\""}));
  EXPECT_EQ(m_clock.SleptMilliseconds(), 0);
}

TEST_F(TSmsExecutorTest, ACmsErrorIsLoggedWithTheReply) {
  StartPhone({"", 500, false});
  Run(*Job({"+4917"}));
  EXPECT_EQ(Messages(), (Lines{"0: Failed to send message GSM Phone returned: +CMS ERROR: 500",
                               "5: Cannot send SMS to +4917"}));
}

TEST_F(TSmsExecutorTest, ASilentPhoneHasNotSentTheMessage) {
  StartPhone({"", 0, true});
  Run(*Job({"+4917"}));
  EXPECT_EQ(Messages(), Lines{"5: Cannot send SMS to +4917"});
  EXPECT_EQ(m_phone->Commands().size(), 4u);
}

TEST_F(TSmsExecutorTest, TextsArriveAsThePhoneMustReadThem) {
  static const struct {
    const char* name;
    std::string text;
    std::string arrived;
  } kCases[] = {
      {"200 bytes", std::string(200, 'a'), std::string(138, 'a')},
      {"a two-byte character at byte 138", std::string(137, 'b') + "\xC3\xA9" "cc",
       std::string(137, 'b')},
      {"pound sign", "\xC2\xA3" "5", " 5"},
      {"lone pound byte", "\xA3" "5", " 5"},
      {"line break", "disk full\r\non host", "disk full\r\non host"},
      {"Ctrl-Z and ESC", "stop\x1A" "ATD112;\r\x1B" "go", "stopATD112;\rgo"},
  };
  StartPhone();
  size_t sent = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Run(*Job({"+4917"}, c.text));
    ASSERT_TRUE(m_phone->WaitForMessages(++sent));
    EXPECT_EQ(m_phone->Messages().back().text, c.arrived);
  }
  const Lines commands = m_phone->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATD112;"), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+CMGS=\"+4917\""),
            static_cast<long>(sent));
  EXPECT_EQ(Messages(), Lines(sent, "5: SMS sent to +4917"));
}

TEST_F(TSmsExecutorTest, NumbersAreCleanedRefusedOrSkipped) {
  StartPhone();
  Run(*Job({"", "+49 (30) 123-45", "12\"3", "0171 5"}));
  EXPECT_EQ(Messages(), (Lines{"5: SMS sent to +49 (30) 123-45", "5: Cannot send SMS to 12\"3",
                               "5: SMS sent to 0171 5"}));
  const std::vector<TGsmPeer::TMessage> messages = m_phone->Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].number, "+493012345");
  EXPECT_EQ(messages[1].number, "01715");
}

TEST_F(TSmsExecutorTest, AMissingDeviceGivesTheOpenMessage) {
  UseDevice(m_root.File("no-such-port"));
  Run(*Job({"+4917", "+4918"}));
  EXPECT_EQ(Messages(),
            (Lines{"0: Cannot open serial port COM1 when sending SMS, error code 2 (No such file "
                   "or directory)",
                   "5: Cannot send SMS to +4917",
                   "0: Cannot open serial port COM1 when sending SMS, error code 2 (No such file "
                   "or directory)",
                   "5: Cannot send SMS to +4918"}));
}

}  // namespace
}  // namespace ov
