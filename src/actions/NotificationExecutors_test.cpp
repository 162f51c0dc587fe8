#include "actions/NotificationExecutors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actions/TMailJob.h"
#include "actions/TPageGateJob.h"
#include "actions/TSmsJob.h"
#include "testing/TActionThreadCore.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

// The registered executors reached through the action thread, each on a path that needs no
// outside server.
class NotificationExecutorsTest : public TActionThreadCore {};

TEST_F(NotificationExecutorsTest, MailSmsAndPageGateJobsReachTheirExecutors) {
  std::ofstream(m_root.File("init.cfg")) << "com1=" << m_root.File("no-such-port") << "\n";
  m_factory.recordJobs = false;
  MakeCore(false);
  RegisterNotificationExecutors(Thread(), Context());
  m_core->GetProgramSettings().SetPrimarySmtpServer("");
  m_core->GetProgramSettings().SetSecondarySmtpServer("");
  m_core->GetProgramSettings().SetGsmPort("COM1");
  m_core->GetProgramSettings().SetPageGateMethod(1);
  std::filesystem::create_directory(m_root.File("poll"));
  m_core->GetProgramSettings().SetPageGatePollDirectory(TString(m_root.File("poll")));
  StartThread();

  auto mail = std::make_unique<TMailJob>(3);
  mail->addresses.Add(TString("a@orvanta.test"));
  m_core->GetActionContext().QueueActionJob(std::move(mail));
  auto sms = std::make_unique<TSmsJob>(3);
  sms->text = "down";
  sms->numbers.Add(TString("+4917"));
  m_core->GetActionContext().QueueActionJob(std::move(sms));
  auto page = std::make_unique<TPageGateJob>(3);
  page->text = "down";
  page->recipients.Add(TString("pager1"));
  m_core->GetActionContext().QueueActionJob(std::move(page));

  ASSERT_TRUE(WaitUntil([&] { return Messages().size() >= 4; }, kWait));
  EXPECT_EQ(Messages(),
            (Lines{"4294967295: Mail cannot be sent, no SMTP server for outgoing mail specifed.",
                   "0: Cannot open serial port COM1 when sending SMS, error code 2 (No such file "
                   "or directory)",
                   "3: Cannot send SMS to +4917",
                   "3: Message sent via GetAscii interface to PageGate"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root.File("poll")),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace ov
