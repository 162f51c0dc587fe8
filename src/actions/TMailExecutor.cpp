#include "actions/TMailExecutor.h"

#include <memory>
#include <string>

#include "clients/TSmtpClient.h"
#include "core/IActionContext.h"
#include "core/TProgramSettings.h"

namespace ov {

namespace {

// The group of the message that ends a job for want of any server: no operator group, as
// the configuration and not the job is at fault.
constexpr uint32_t kNoGroup = 0xFFFFFFFFu;

}  // namespace

TString TMailExecutor::CleanSubject(const TString& subject) {
  std::string text = subject.Str();
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return TString(text);
}

void TMailExecutor::Execute(const TMailJob& job) {
  try {
    const TString subject = CleanSubject(job.subject);
    for (const TString& address : job.addresses) {
      if (!SendTo(job, subject, address)) return;
    }
  } catch (...) {
    m_context.LogSystemMessage("Unidentified error occured when sending a mail",
                               job.GetLogGroupId());
  }
}

bool TMailExecutor::SendTo(const TMailJob& job, const TString& subject, const TString& address) {
  // Copies per address: a settings page may change them while a long job runs.
  const TProgramSettings& settings = m_context.GetProgramSettings();
  const TString primary = settings.GetPrimarySmtpServer();
  const TString secondary = settings.GetSecondarySmtpServer();
  const TString returnAddress = settings.GetMailReturnAddress();
  const uint32_t group = job.GetLogGroupId();

  if (primary.IsEmpty() && secondary.IsEmpty()) {
    m_context.LogSystemMessage("Mail cannot be sent, no SMTP server for outgoing mail specifed.",
                               kNoGroup);
    return false;
  }
  if (address.IsEmpty()) return true;

  // A fresh client per server: a failed connection leaves nothing behind for the second try.
  // An unset primary server falls to the secondary one instead of losing the mail.
  std::unique_ptr<TSmtpClient> client;
  for (const TString* server : {&primary, &secondary}) {
    if (server->IsEmpty()) continue;
    client = std::make_unique<TSmtpClient>();
    for (const TRefPtr<TMailPart>& part : job.attachments) client->AddPart(part);
    client->SetContentType(job.contentType);
    if (client->Connect(*server, kHeloName)) break;
    client.reset();
  }
  if (!client) {
    m_context.LogSystemMessage(
        TString::Formatted("Cant send e-mail to operator %s, Cannot connect to default e-mail "
                           "server %s or secondary e-mail server %s",
                           address.CStr(), primary.CStr(), secondary.CStr()),
        group);
    return true;
  }

  bool sent = false;
  if (!client->MailFrom(returnAddress)) {
    m_context.LogSystemMessage(
        returnAddress.IsEmpty()
            ? TString::Formatted("Cant send e-mail to operator %s, From e-mail address is empty",
                                 address.CStr())
            : TString::Formatted(
                  "Cant send e-mail to operator %s, From e-mail address (%s) not accepted",
                  address.CStr(), returnAddress.CStr()),
        group);
  } else if (!client->RcptTo(address)) {
    // The client also refuses an address holding CR, LF, NUL, "<" or ">" before it goes out:
    // it would add commands to the dialogue.
    m_context.LogSystemMessage(
        TString::Formatted(
            "Cant send e-mail to operator, destination e-mail address not accepted %s",
            address.CStr()),
        group);
  } else if (!client->SendData(subject, job.body)) {
    m_context.LogSystemMessage(
        "Cant send e-mail to operator, data (body) not accepted by e-mail server", group);
  } else {
    sent = true;
  }
  client->Quit();
  if (sent) {
    m_context.LogSystemMessage(
        TString::Formatted("E-mail (%s) sent to operator %s", subject.CStr(), address.CStr()),
        group);
  }
  return true;
}

}  // namespace ov
