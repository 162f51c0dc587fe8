#include "core/TMailRecipient.h"

namespace ov {

TMailRecipient::TMailRecipient(const TString& name, const TString& firstAddress) : m_name(name) {
  m_addresses.Add(firstAddress);
}

}  // namespace ov
