// Reads arbitrary bytes as the update host's answer (it comes from the network and is not
// trusted), and checks that every link kept is a web link and that parsing a version from
// any text stays in range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/TVersionCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ov::TString message, note, download, releaseNote;
  bool failed = true;
  ov::TVersionCheck::ReadAnswer(text, message, note, download, releaseNote, failed);
  if (!download.IsEmpty() && !ov::TVersionCheck::IsWebLink(download.View())) __builtin_trap();
  if (!releaseNote.IsEmpty() && !ov::TVersionCheck::IsWebLink(releaseNote.View())) {
    __builtin_trap();
  }

  int major = 0, minor = 0, build = 0;
  ov::TVersionCheck::ParseVersion(ov::TString(text), major, minor, build);
  ov::TVersionCheck::ComparisonValue(ov::TString(text));

  ov::TString host;
  uint32_t port = 0;
  if (ov::TVersionCheck::ParseUpdateHost(ov::TString(text), host, port) &&
      (port < 1 || port > 65535)) {
    __builtin_trap();
  }
  return 0;
}
