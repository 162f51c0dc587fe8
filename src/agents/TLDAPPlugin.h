// TLDAPPlugin: tests an LDAP directory server on the owner's host: a session to the host
// and the agent's port, connected within the connect time-out, bound with a SASL password
// mechanism (the user name as the authentication id, the domain in the common text field
// as the realm) or anonymously when no logon is given, then released. To a numeric address the
// test road connects ahead on its readiness loop, so a silent host holds no thread; the bind
// runs on the kind's pool. Like every agent: one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TLDAPPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TLDAPPlugin, "TTavrixPlugin")

 public:
  // Active, tried by the auto-scan, no logon fields on the common form.
  static constexpr uint32_t kFlags = kActive | kAutoScan | kNoLogonFields;
  static constexpr const char* kDomainField = "txtServiceName";
  // A server that took the connection and then says nothing holds the test no longer.
  static constexpr std::chrono::seconds kBindTimeout{30};
  // Language texts.
  static constexpr uint32_t kFailedText = 37;
  static constexpr uint32_t kExceptionText = 38;
  static constexpr uint32_t kNoDomainText = 108;
  static constexpr uint32_t kDomainLabel = 109;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kDomainHelp = 159;
  static constexpr uint32_t kDescriptionText = 222;
  static constexpr uint32_t kPageTitle = 363;
  static constexpr uint32_t kPassedText = 501;

  TLDAPPlugin();

  bool Test(bool regular) override;
  // The connect to a numeric address, made ahead by the test road (the session then takes
  // the connected descriptor over); a host name is left to libldap, which tries each of its
  // addresses.
  bool GetFirstConnect(TFirstConnect& connect) const override;
  // The bind waits inside libldap: on a small pool of threads of its own.
  TTestPool GetTestPool() const override { return TTestPool::kDirectory; }
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
};

}  // namespace ov
