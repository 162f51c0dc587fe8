#include "agents/TLDAPPlugin.h"

#include <exception>
#include <memory>

#include "clients/TSocket.h"
#include "core/TFirstConnect.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "platform/LdapBind.h"

namespace ov {

TLDAPPlugin::TLDAPPlugin() : TTavrixPlugin(kFlags) {
  SetName("LDAP Agent");
  SetPort(389);
  SetTypeName("LDAP");
  SetIcon("sym_ldap.gif");
  SetTextIcon("txt_ldap.gif");
  SetHelpPage("doc.xsi?docpage=265.htm");
  SetDescriptionText(kDescriptionText);
}

bool TLDAPPlugin::GetFirstConnect(TFirstConnect& connect) const {
  if (GetOwner() == nullptr || GetPort() > 0xFFFF) return false;
  if (!TSocket::NumericPeer(GetHostAddress(), static_cast<uint16_t>(GetPort()), connect.peer)) {
    return false;
  }
  connect.timeout = GetConnectTimeout();
  return true;
}

bool TLDAPPlugin::Test(bool regular) {
  try {
    const TString text = LanguageText(kFailedText);
    if (GetOwner() == nullptr || GetPort() > 0xFFFF) {
      if (regular) AddError(text);
      SetResultText(text.CStr());
      return false;
    }
    const platform::LdapLogon logon{GetUserName().Str(), GetPassword().Str(), GetDSN().Str()};
    const auto port = static_cast<uint16_t>(GetPort());
    // Made ahead on the test road's readiness loop while this test held no thread.
    platform::SocketAddress peer;
    std::unique_ptr<TFirstConnect> ahead;
    if (TSocket::NumericPeer(GetHostAddress(), port, peer)) ahead = TFirstConnect::Take(peer);
    bool connected = false;
    platform::Error error;
    if (ahead && ahead->error) {
      error = ahead->error;
    } else {
      error = platform::LdapBind(GetHostAddress().Str(), port, logon, GetConnectTimeout(),
                                 kBindTimeout, connected, ahead ? ahead->stream.Release() : -1);
    }
    if (error) {
      // A server that was reached and refused the bind is worth a log entry whatever the
      // test; a session that never stood only when the test is a regular one.
      if (regular || connected) AddError(text);
      SetResultText(text.CStr());
      return false;
    }
    SetResultText(LanguageText(kPassedText).CStr());
    return true;
  } catch (const std::exception&) {
    const TString text = LanguageText(kExceptionText);
    AddError(text);
    SetResultText(text.CStr());
    return false;
  }
}

void TLDAPPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  AddLogonFields(group, false);
  group.AddDescriptor(TPropertyDescriptor::Field(kDomainField, LanguageText(kDomainLabel),
                                                 LanguageText(kDomainHelp),
                                                 TPropertyDescriptor::kText, 1024, 25, 0,
                                                 GetDSN()));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TLDAPPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString domain;
  if (!form.GetValue(kDomainField, &domain)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (!ParseServiceLogonFields(form, error, store)) return false;
  if (ReadLogonFields(form)) {
    domain.Trim();
    if (domain.IsEmpty()) {
      error = LanguageText(kNoDomainText);
      return false;
    }
  }
  if (store) SetDSN(domain);
  return true;
}

}  // namespace ov
