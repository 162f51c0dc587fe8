#include "actions/TCommandExecutor.h"

#include <memory>
#include <string>
#include <vector>

#include "clients/ssh/TSshClient.h"
#include "core/IActionContext.h"
#include "core/ITelnetSession.h"
#include "core/TInitSettings.h"

namespace ov {

namespace {

// The client's own lines (a host key refused, output cut) go to the system log under group 0.
class TActionSshClient final : public TSshClient {
 public:
  TActionSshClient(const char* appName, IActionContext& context)
      : TSshClient(appName), m_context(context) {}

  void Log(const std::string& text) const override { m_context.LogSystemMessage(TString(text), 0); }

 private:
  IActionContext& m_context;
};

}  // namespace

void TCommandExecutor::ExecuteWindowsCommandJob(const TWindowsCommandJob& job) {
  // The program and each argument as they are: a placeholder value with blanks, quotes or
  // shell characters stays one literal argument. A service has no desktop to open documents
  // with, so only programs start; a document fails with the system's "Permission denied".
  std::vector<std::string> argv;
  argv.push_back(job.command.Str());
  for (const TString& argument : job.arguments) argv.push_back(argument.Str());
  if (platform::Error error = m_reaper.StartDetached(argv)) {
    m_context.LogSystemMessage(
        TString::Formatted("Error executing windows command %s, %s", job.command.CStr(),
                           std::string(error.Reason()).c_str()),
        job.GetLogGroupId());
    return;
  }
  m_context.LogSystemMessage(TString::Formatted("Executed windows command %s", job.command.CStr()),
                             job.GetLogGroupId());
}

void TCommandExecutor::ExecuteRemoteCommandJob(const TRemoteCommandJob& job) {
  if (job.telnet != 0) {
    RunOverTelnet(job);
  } else {
    RunOverSsh(job);
  }
}

void TCommandExecutor::RunOverSsh(const TRemoteCommandJob& job) {
  TActionSshClient client(kSshAppName, m_context);
  const TInitSettings& settings = m_context.GetInitSettings();
  client.m_nMaxOutput = static_cast<int32_t>(settings.GetSshMaxOutput());
  client.m_bLegacyAlgorithms = settings.AreSshLegacyAlgorithmsOn();
  // The same trust store as the SSH2 agents: a host key that changed refuses the command.
  client.m_sKnownHostsPath = m_context.MakeRootPath(kKnownHostsFile).Str();
  const bool done = client.Execute(job.host.Str(), job.port, job.user.Str(), job.password.Str(),
                                   job.commandLine.Str());
  m_context.LogSystemMessage(
      TString::Formatted(done ? "Executed command %s via SSH2 on machine %s"
                              : "Error executing command %s via SSH2 on machine %s",
                         job.commandLine.CStr(), job.host.CStr()),
      job.GetLogGroupId());
}

void TCommandExecutor::RunOverTelnet(const TRemoteCommandJob& job) {
  // The manager's session comes with its prompt settings in place.
  std::unique_ptr<ITelnetSession> session = m_context.CreateTelnetSession();
  const int result = session ? session->Execute(job.host, job.port, job.commandLine, job.user,
                                                job.password)
                             : ITelnetSession::kSocketFailed;
  const char* reason = nullptr;
  switch (result) {
    case ITelnetSession::kSocketFailed: reason = "socket creation failed"; break;
    case ITelnetSession::kConnectFailed: reason = "cannot connect to host"; break;
    case ITelnetSession::kLoginFailed: reason = "login failed"; break;
    // The command's output never came: whether it ran is unknown, which is no success.
    case ITelnetSession::kReceiveFailed: reason = "receive error"; break;
    default: return;
  }
  m_context.LogSystemMessage(
      TString::Formatted("Error executing command %s via Telnet on machine %s, %s",
                         job.commandLine.CStr(), job.host.CStr(), reason),
      job.GetLogGroupId());
}

}  // namespace ov
