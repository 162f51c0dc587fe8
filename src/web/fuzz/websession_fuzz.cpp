// Fuzzes what the web server reads from a request before any page runs: the session id of a
// Cookie header (with a Sec-Fetch-Site header), the return address check and the client
// filter. The input is split at its first two NUL bytes into a Cookie value, a
// Sec-Fetch-Site value and the rest, which serves as return address, filter and client.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "web/ClientFilter.h"
#include "web/THttpRequest.h"
#include "web/THttpSessionTable.h"
#include "web/WebPageHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto take = [&input]() {
    const size_t nul = input.find('\0');
    const std::string_view part = input.substr(0, nul);
    input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    return part;
  };
  const std::string_view cookie = take();
  const std::string_view site = take();

  ov::THttpRequest request;
  request.AddHeader("Cookie", cookie);
  if (!site.empty()) request.AddHeader("Sec-Fetch-Site", site);
  const ov::TString id = ov::THttpSessionTable::GetRequestSessionId(request);
  // The id is a part of the header's value, never more.
  if (id.GetLength() > static_cast<int>(cookie.size())) std::abort();

  if (ov::IsLocalUrl(input)) {
    // A local address never names a scheme or another host.
    if (input.size() >= 2 && input[0] == '/' && input[1] == '/') std::abort();
    if (input.find('\\') != std::string_view::npos) std::abort();
  }
  const size_t split = input.size() / 2;
  (void)ov::IsClientAdmitted(input.substr(split), input.substr(0, split));
  ov::TString from;
  ov::TString to;
  if (ov::ParseIpRange(input, from, to) &&
      ov::DottedQuadToNumber(from.Str()) > ov::DottedQuadToNumber(to.Str())) {
    std::abort();
  }
  return 0;
}
