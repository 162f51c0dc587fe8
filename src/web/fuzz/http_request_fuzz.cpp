// Feeds arbitrary bytes to the request reader in random-sized chunks, as a connection would
// receive them, and decodes the query and form body of every request it takes and checks
// its Host header as the router does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/HostNameCheck.h"
#include "web/SocketRead.h"
#include "web/THttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk size, so the same request is also seen split.
  const size_t chunk = 1 + data[0] % 64;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string pending;
  ov::THttpRequest request;
  ov::THostNameCheck hosts;
  hosts.AddNames("monitor.example.org, wall");
  for (size_t pos = 0; pos < input.size(); pos += chunk) {
    pending.append(input, pos, chunk);
    while (true) {
      const auto result = ov::SocketRead::TakeRequest(&pending, &request);
      if (result != ov::SocketRead::TResult::kRequest) {
        if (result != ov::SocketRead::TResult::kNeedMore) return 0;
        break;
      }
      ov::TNameValueList pairs;
      ov::THttpRequest::ParseQueryString(request.m_url, &pairs);
      ov::THttpRequest::ParseFormBody(request.m_body, &pairs);
      std::string part;
      ov::CopyUntilBoundary(request.m_body, "--b", &part);
      request.AcceptsGzip();
      if (const ov::TNameValue* host = request.FindHeader("Host")) {
        hosts.IsAllowed(host->GetValue().View());
      }
      request.FormatHeaders();
    }
  }
  return 0;
}
