#include "agents/TBandwidthPlugin.h"

#include <cstdlib>
#include <vector>

#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

const TTcpServicePlugin::TDeclaration TBandwidthPlugin::kDeclaration = {"Bandwidth test",
                                                                        "Bandwidth test",
                                                                        "sym_bandwidth.gif",
                                                                        "txt_bandwidth.gif",
                                                                        "doc.xsi?docpage=252.htm",
                                                                        233,
                                                                        19,
                                                                        kPageTitleText,
                                                                        nullptr,
                                                                        false,
                                                                        nullptr};

TBandwidthPlugin::TBandwidthPlugin() : TTcpServicePlugin(kDeclaration) {
  SetFlag(kActive, false);
  SetDSN(kDefaultRate);
}

void TBandwidthPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  group.AddDescriptor(TPropertyDescriptor::Field("txtTransferspeed", LanguageText(kRateLabelText),
                                                 LanguageText(kRateHelpText),
                                                 TPropertyDescriptor::kText, 200, 25, 0, GetDSN()));
  AddPortField(group, "Port", nullptr);
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TBandwidthPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                           bool store) {
  TString rate;
  if (!form.GetValue("txtTransferspeed", &rate)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (rate.IsEmpty()) {
    error = LanguageText(kRateEmptyText);
    return false;
  }
  if (!ParsePortField(form, error, store)) return false;
  if (std::strtod(rate.CStr(), nullptr) < 0.0) {
    error = LanguageText(kRateNegativeText);
    return false;
  }
  // Stored as typed: "56" and "56.0" both stand.
  if (store) SetDSN(rate);
  return true;
}

bool TBandwidthPlugin::Test(bool regular) {
  // Text that is no number counts as 0: it never fails on speed.
  const double expected = std::strtod(GetDSN().CStr(), nullptr);
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  std::vector<char> buffer(kTransferBytes);
  int count = 0;
  const auto start = std::chrono::steady_clock::now();
  while (count < kTransferBytes) {
    // A silent peer ends the transfer as a short one.
    if (!socket.WaitReadableFor(m_receiveLimit)) break;
    const int received = socket.Receive(buffer.data(), kTransferBytes);
    if (received <= 0) break;
    count += received;
  }
  const auto end = std::chrono::steady_clock::now();
  if (count < kTransferBytes) {
    socket.Close();
    return Failed(regular, LanguageString(kTransferFailedText));
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
  if (elapsed == 0) return Passed(TString());
  const double rate = kTransferKilobits / (static_cast<double>(elapsed) * 0.001);
  socket.Close();
  const TString rateText = TString::Formatted(LanguageText(kRateText).CStr(), rate);
  if (rate < expected) {
    if (regular) AddError(TString::Formatted(LanguageText(kBelowExpectedText).CStr(), rate, expected));
    SetResultText(rateText.CStr());
    return false;
  }
  return Passed(rateText);
}

}  // namespace ov
