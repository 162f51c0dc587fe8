// TIMAP4Plugin: tests an IMAP4 server: its "* OK" greeting and, with a user name and a password,
// LOGIN, SELECT of the mailbox and LOGOUT under the tags a1, a2, a3; the arguments go out
// as quoted strings. The mailbox is kept in the common text field (default "INBOX").
// One thread at a time, like every agent.
#pragma once

#include <chrono>

#include "agents/TTcpServicePlugin.h"

namespace ov {

class TIMAP4Plugin : public TTcpServicePlugin {
  OV_DECLARE_CLASS(TIMAP4Plugin, "TTavrixPlugin")

 public:
  static constexpr uint32_t kPassedText = 506;
  // The pass without credentials, when only the greeting was checked.
  static constexpr const char* kGreetingPassed = "The IMAP4 server is ready.";
  static constexpr uint32_t kLoginRefusedText = 44;
  // A format with the mailbox name.
  static constexpr uint32_t kSelectFailedText = 45;
  static constexpr uint32_t kMailboxEmptyText = 118;
  // The mailbox field's caption and the help line shown after it.
  static constexpr uint32_t kMailboxLabelText = 119;
  static constexpr uint32_t kMailboxHelpText = 163;
  static constexpr int kReplyBytes = 4096;
  static constexpr int kReplySeconds = 2;
  static const TDeclaration kDeclaration;

  TIMAP4Plugin();

  // Not when the stored logon values or the mailbox are refused before any connect.
  bool ConnectsFirst(bool& keepAlive) const override;
  std::chrono::milliseconds GreetingFirst() const override { return std::chrono::seconds(kReplySeconds); }
  bool Test(bool regular) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;

  // An IMAP quoted string: the text between double quotes, with \ and " escaped.
  static TString Quoted(const TString& text);
  static constexpr const char* kDefaultMailbox = "INBOX";
  static constexpr const char* kMailboxControl = "Mailbox can not contain CR, LF or NUL";

 protected:
  void AddOwnFields(TPropertyGroup& group) override;
};

}  // namespace ov
