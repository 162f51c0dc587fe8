// One recipient of mail, SMS and PageGate jobs: a display name (an operator's user name where
// the recipient is an operator) and its mail addresses. A plain value; one thread at a time.
#pragma once

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TMailRecipient {
 public:
  TMailRecipient() = default;
  // A recipient with its first address.
  TMailRecipient(const TString& name, const TString& firstAddress);

  const TString& GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  const TPtrArray<TString>& GetAddresses() const { return m_addresses; }
  void AddAddress(const TString& address) { m_addresses.Add(address); }

 private:
  TString m_name;
  TPtrArray<TString> m_addresses;
};

}  // namespace ov
