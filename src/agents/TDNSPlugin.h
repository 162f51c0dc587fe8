// TDNSPlugin: tests a DNS server, the owner's host: one query straight to it for each name
// or address of the list in the common text field (names as A, addresses as PTR of their
// reverse-lookup name), no cache in between. It passes when every query is answered with a
// record of its type. Like every agent: one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TDNSPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TDNSPlugin, "TTavrixPlugin")

 public:
  // Active, tried by the auto-scan, no logon fields on the common form.
  static constexpr uint32_t kFlags = kActive | kAutoScan | kNoLogonFields;
  static constexpr const char* kNamesField = "txtName";
  static constexpr const char* kPassedText = "DNS query succeeded";
  // The example a new agent looks up.
  static constexpr const char* kExampleName = "www.debian.org";
  // No query waits longer than this in all (both of its tries).
  static constexpr std::chrono::seconds kQueryTimeout{30};
  static constexpr uint16_t kServerPort = 53;
  // Language texts.
  static constexpr uint32_t kUnresolvedText = 3;
  static constexpr uint32_t kFailedQueriesText = 22;
  static constexpr uint32_t kEmptyText = 87;
  static constexpr uint32_t kNoDotText = 88;
  static constexpr uint32_t kNamesLabel = 89;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kNamesHelp = 150;
  static constexpr uint32_t kDescriptionText = 339;
  static constexpr uint32_t kPageTitle = 340;

  TDNSPlugin();

  // The entries of a query list: split at "," and ";" after trimming the whole list; empty
  // entries fall away, blanks next to a separator stay.
  static std::vector<std::string> SplitQueryList(const TString& list);

  bool Test(bool regular) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
};

}  // namespace ov
