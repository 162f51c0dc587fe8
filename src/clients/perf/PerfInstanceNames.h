// The names users type and see for instances: an instance's name, and "#n" after it when n
// instances given before it in the same walk carry that name (svchost, svchost#1, ...).
// Plain helpers; one walk per object, on one thread.
#pragma once

#include <string>
#include <unordered_map>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

// The number of entries whose text up to the first "#" (or whole, without one) equals the
// name exactly.
int CountInstanceName(const TPtrArray<TString>& names, const TString& name);

// Gives each name of a walk its unique form, as CountInstanceName over the names already
// given would, in constant time per name.
class TUniqueInstanceNames {
 public:
  TUniqueInstanceNames() = default;
  // Counts the entries of a list the walk appends to as given already.
  explicit TUniqueInstanceNames(const TPtrArray<TString>& given);

  TString Give(const TString& name);

 private:
  void Count(const std::string& given);
  std::unordered_map<std::string, int> m_counts;  // by the text before the first "#"
};

}  // namespace ov
