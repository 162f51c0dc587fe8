// TTCPPortScanPlugin: checks a list of TCP ports on the owner's host with plain connects. In
// normal mode a listed port that accepts fails the test (it should be closed); in inverted
// mode a listed port that refuses does. The list lives in the common text field. Like every
// agent: one thread at a time (the caller holds the agent's lock).
#pragma once

#include <cstdint>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TTCPPortScanPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TTCPPortScanPlugin, "TTavrixPlugin")

 public:
  // Active, not tried by the auto-scan, no logon fields on the common form.
  static constexpr uint32_t kFlags = kActive | kNoLogonFields;
  static constexpr const char* kInvertKey = "TCPS_INVERT";
  static constexpr const char* kPortsField = "txtPortRange";
  static constexpr const char* kInvertField = "chkInvert";
  // The form's limit on the ports of one list.
  static constexpr int kMaxFormPorts = 100;
  // No list from any source expands beyond this: a range from a settings file is not
  // limited by the form, and one of four billion ports would exhaust memory.
  static constexpr std::size_t kMaxListPorts = 65536;
  // Language texts.
  static constexpr uint32_t kSocketFailedText = 0;
  static constexpr uint32_t kProbeErrorText = 1;
  static constexpr uint32_t kOpenReportText = 46;
  static constexpr uint32_t kClosedReportText = 47;
  static constexpr uint32_t kBadListText = 48;
  static constexpr uint32_t kPortsLabel = 121;
  static constexpr uint32_t kPortsHelp = 122;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kTooManyText = 124;
  static constexpr uint32_t kInvertLabel = 196;
  static constexpr uint32_t kInvertHelp = 197;
  static constexpr uint32_t kDescriptionText = 229;
  static constexpr uint32_t kPageTitle = 372;
  static constexpr uint32_t kAllOpenText = 507;
  static constexpr uint32_t kNoneOpenText = 508;

  TTCPPortScanPlugin();

  // Parses a port list: ports and low-high ranges separated by blanks or commas, in the
  // order written, duplicates kept. False for an empty text or a bad range; ports keeps
  // what came before the bad token.
  static bool ParsePortList(const TString& text, std::vector<uint32_t>& ports);

  bool IsInverted() const { return m_invert != 0; }
  void SetInverted(bool on) { m_invert = on ? 1 : 0; }

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

 private:
  // 0 open, 1 closed (refused, unanswered or not a port), -1 no socket.
  int ProbePort(uint32_t port, bool regular);

  uint8_t m_invert = 0;
};

}  // namespace ov
