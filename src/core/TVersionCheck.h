// TVersionCheck: asks the configured update host whether a newer version of the program has
// been published (a GET of "update.vcf") and reads the answer. The answer comes from outside
// and is untrusted: its values stay plain text (the pages escape them when they show them),
// the published version is escaped inside the note's markup, and links are kept only when
// they are http or https URLs. Stateless apart from its settings; one call per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/IWinHttpClient.h"
#include "core/ProgramVersion.h"
#include "foundation/TString.h"

namespace ov {

class TVersionCheck {
 public:
  static constexpr const char* kProgramVersion = ov::kProgramVersion;
  static constexpr const char* kPath = "update.vcf";
  static constexpr uint32_t kDefaultPort = 80;

  using TClientMaker = std::function<std::unique_ptr<IWinHttpClient>()>;

  // `updateHost` is "host" or "host:port" (empty: no update host, nothing is ever requested);
  // the request goes through "proxyHost:proxyPort" when proxyHost is not empty.
  TVersionCheck(TClientMaker makeClient, const TString& updateHost, const TString& proxyHost,
                uint32_t proxyPort);

  // Fetches and reads the answer. Outputs: every MESSAGE value, each followed by a line feed,
  // appended to `message` (plain text: a page escapes it and shows each line on a line of its
  // own); `note` set to the markup naming both versions when the published one is newer;
  // the last valid DOWNLOAD_LINK and RELEASENOTE_LINK. `failed` is set when the request
  // fails or the answer has an error status (400 to 599), cleared once the answer's body
  // element was found and split, else left as the caller set it. True when `note` is not
  // empty afterwards. With no update host (or an unusable one) nothing is requested and
  // `failed` is set.
  bool CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                          TString& releaseNoteLink, bool& failed) const;

  // The reading part of CheckForNewVersion, for an answer already fetched.
  static bool ReadAnswer(std::string_view answer, TString& message, TString& note,
                         TString& downloadLink, TString& releaseNoteLink, bool& failed);

  // Major, minor and build of a dotted version; all 0 when the text holds no '.'. Each part is
  // read like atoi (leading digits, 0 when there are none), clamped to the int range.
  static void ParseVersion(const TString& text, int& major, int& minor, int& build);
  // 100 * major + 10 * minor + build.
  static int64_t ComparisonValue(const TString& version);

  // Splits "host" or "host:port" (port 1 to 65535; 80 when none is given; "[v6]:port" for
  // IPv6). False for an empty or malformed setting.
  static bool ParseUpdateHost(const TString& setting, TString& host, uint32_t& port);
  // True for an absolute http or https URL with a host and no blank or control byte.
  static bool IsWebLink(std::string_view url);

 private:
  TClientMaker m_makeClient;
  TString m_updateHost;
  TString m_proxyHost;
  uint32_t m_proxyPort;
};

}  // namespace ov
