#include "actions/TPageGateExecutor.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "clients/TSmtpClient.h"
#include "core/IActionContext.h"
#include "core/TProgramSettings.h"
#include "foundation/LineBreaks.h"
#include "platform/FileSystem.h"

namespace ov {

std::string TPageGateExecutor::PollFileContent(const TString& recipient, const TString& text) {
  std::string content = recipient.Str() + "\r\n" + kSenderName + "\r\n";
  const std::string_view body = text.View();
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) content.push_back('\r');
    content.push_back(body[i]);
  }
  return content;
}

void TPageGateExecutor::Execute(const TPageGateJob& job) {
  switch (m_context.GetProgramSettings().GetPageGateMethod()) {
    case kMethodPollFolder:
      WritePollFiles(job);
      break;
    case kMethodMail:
      SendMail(job);
      break;
    default:
      break;
  }
}

void TPageGateExecutor::WritePollFiles(const TPageGateJob& job) {
  const uint32_t group = job.GetLogGroupId();
  std::string folder = m_context.GetProgramSettings().GetPageGatePollDirectory().Str();
  // An unset folder would put the files at the root of the file system.
  if (folder.empty()) {
    m_context.LogSystemMessage(
        TString::Formatted("Failed to create file in PageGate poll directory, %s",
                           std::strerror(ENOENT)),
        group);
    return;
  }
  if (folder.back() != '/') folder += '/';
  for (const TString& recipient : job.recipients) {
    // The id is the file's first line: a line break in it would add lines the paging server
    // reads as sender or text.
    if (HasLineBreakOrNul(recipient.View())) {
      m_context.LogSystemMessage("Invalid PageGate recipient id, no poll file written", group);
      continue;
    }
    int error = 0;
    if (!WritePollFile(folder, PollFileContent(recipient, job.text), error)) {
      m_context.LogSystemMessage(
          TString::Formatted("Failed to create file in PageGate poll directory, %s",
                             std::strerror(error)),
          group);
      return;
    }
    m_context.LogSystemMessage("Message sent via GetAscii interface to PageGate", group);
  }
}

bool TPageGateExecutor::WritePollFile(const std::string& folder, const std::string& content,
                                      int& error) {
  const platform::Clock& clock = m_context.GetClock();
  platform::FileSystem& files = platform::FileSystem::Real();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const auto now = clock.SystemNow();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const TString path = TString::Formatted("%s%02d%02d%02d.asc", folder.c_str(), local.tm_hour,
                                            local.tm_min, local.tm_sec);
    platform::File file;
    platform::Error opened =
        files.Open(path.Str(), O_WRONLY | O_CREAT | O_EXCL, 0644, false, file);
    if (opened && opened.Code() == EEXIST) {
      // Wait for the next second: the name format has no room for a counter.
      const auto next = std::chrono::system_clock::from_time_t(seconds + 1);
      clock.Sleep(std::chrono::duration_cast<std::chrono::milliseconds>(next - now));
      continue;
    }
    if (opened) {
      error = opened.Code();
      return false;
    }
    platform::Error written = files.Write(file, content.data(), content.size());
    platform::Error closed = files.Close(file);
    if (written || closed) {
      error = written ? written.Code() : closed.Code();
      // A cut file would be collected and paged as it is.
      files.Remove(path.Str());
      return false;
    }
    return true;
  }
  error = EEXIST;
  return false;
}

void TPageGateExecutor::SendMail(const TPageGateJob& job) {
  const uint32_t group = job.GetLogGroupId();
  TSmtpClient client;
  bool dataSent = false;
  const bool connected = client.Connect(job.pageGateHost, "OVT");
  if (!connected) {
    m_context.LogSystemMessage("Failed to connect to PageGate email service", group);
  } else if (!client.MailFrom(job.senderAddress)) {
    m_context.LogSystemMessage(
        "Failed to send mail to PageGate email service. From email address not accepted", group);
  } else {
    // One accepted recipient is enough for the message to go out: a refusal of the last one
    // must not silence the others.
    bool accepted = false;
    for (const TString& recipient : job.recipients) {
      if (client.RcptTo(recipient)) {
        accepted = true;
      } else {
        m_context.LogSystemMessage(
            TString::Formatted(
                "Failed to send mail to PageGate email service. Recipient %s not accepted",
                recipient.CStr()),
            group);
      }
    }
    if (accepted) {
      dataSent = client.SendData(kSenderName, job.text);
      if (!dataSent) {
        m_context.LogSystemMessage(
            "Failed to send mail to PageGate email service. Data (body) not accepted by e-mail "
            "server",
            group);
      }
    }
  }
  if (connected) client.Quit();
  if (dataSent) m_context.LogSystemMessage("Email sent to PageGate email service", group);
}

}  // namespace ov
