#include "agents/TIMAP4Plugin.h"

#include "agents/ServiceReplies.h"
#include "core/TPropertyGroup.h"
#include "foundation/LineBreaks.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TIMAP4Plugin::kDeclaration = {"IMAP4 agent",
                                                                    "IMAP4",
                                                                    "sym_pop3.gif",
                                                                    "txt_imap4.gif",
                                                                    "doc.xsi?docpage=264.htm",
                                                                    228,
                                                                    143,
                                                                    371,
                                                                    nullptr,
                                                                    true,
    nullptr};

TIMAP4Plugin::TIMAP4Plugin() : TTcpServicePlugin(kDeclaration) { SetDSN(kDefaultMailbox); }

TString TIMAP4Plugin::Quoted(const TString& text) {
  TString quoted("\"");
  for (char c : text.View()) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void TIMAP4Plugin::AddOwnFields(TPropertyGroup& group) {
  // Caption before the box, help line after it; no tooltip.
  group.AddDescriptor(TPropertyDescriptor::Field("txtInbox", LanguageText(kMailboxLabelText),
                                                 LanguageText(kMailboxHelpText),
                                                 TPropertyDescriptor::kText, 200, 25, 0,
                                                 GetDSN()));
}

bool TIMAP4Plugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString mailbox;
  if (!form.GetValue("txtInbox", &mailbox)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (!ParsePortField(form, error, store) || !ParseServiceLogonFields(form, error, store)) {
    return false;
  }
  if (!store) {
    if (mailbox.IsEmpty()) {
      error = LanguageText(kMailboxEmptyText);
      return false;
    }
    if (HasLineBreakOrNul(mailbox.View())) {
      error = kMailboxControl;
      return false;
    }
    return true;
  }
  SetDSN(mailbox);
  return true;
}

bool TIMAP4Plugin::ConnectsFirst(bool& /*keepAlive*/) const {
  TString refusal;
  return !HasCredentials() ||
         (CheckLogonValues(refusal) && !HasLineBreakOrNul(GetDSN().View()));
}

bool TIMAP4Plugin::Test(bool regular) {
  TString refusal;
  if (HasCredentials() && !CheckLogonValues(refusal)) return Failed(regular, refusal);
  if (HasCredentials() && HasLineBreakOrNul(GetDSN().View())) {
    return Failed(regular, kMailboxControl);
  }
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  socket.SetNonBlocking();
  TString reply;
  if (ReceiveGreeting(
          socket, reply, [](std::string_view text) { return HasCompleteLineStartingWith(text, "* "); },
          kReplyBytes, std::chrono::seconds(kReplySeconds)) < 0) {
    return Failed(regular, LanguageString(kTransferFailedText));
  }
  if (!IsImapGreeting(reply.View())) {
    return Failed(regular, LanguageString(kUnexpectedGreetingText));
  }
  if (HasCredentials()) {
    const TString login = TString::Formatted("a1 LOGIN %s %s\r\n", Quoted(GetUserName()).CStr(),
                                             Quoted(GetPassword()).CStr());
    if (!SendText(socket, login) ||
        ReceiveUntilLine(socket, reply, "a1 ", kReplyBytes, kReplySeconds) < 0) {
      return Failed(regular, LanguageString(kTransferFailedText));
    }
    if (!HasImapTaggedOk(reply.View(), "a1"))
      return Failed(regular, LanguageString(kLoginRefusedText));
    const TString select = TString::Formatted("a2 SELECT %s\r\n", Quoted(GetDSN()).CStr());
    if (!SendText(socket, select) ||
        ReceiveUntilLine(socket, reply, "a2 ", kReplyBytes, kReplySeconds) < 0) {
      return Failed(regular, LanguageString(kTransferFailedText));
    }
    if (!HasImapTaggedOk(reply.View(), "a2")) {
      return Failed(regular, TString::Formatted(LanguageText(kSelectFailedText), GetDSN().CStr()));
    }
  }
  // Ends the session in order; the reply is read but not judged.
  if (SendText(socket, "a3 LOGOUT\r\n")) {
    ReceiveUntilLine(socket, reply, "a3 ", kReplyBytes, kReplySeconds);
  }
  // Without a log-on only the greeting was seen: no text may claim a login.
  return HasCredentials() ? Passed(LanguageString(kPassedText)) : Passed(kGreetingPassed);
}

}  // namespace ov
