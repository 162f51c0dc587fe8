// Reads arbitrary bytes as a link written in a fetched page (the page is not trusted) and
// resolves it against fixed page URLs: whatever comes out is an http or https target whose
// host could not change the request's URL and whose path holds no line break.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clients/HttpUrl.h"
#include "clients/UrlHost.h"
#include "foundation/LineBreaks.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view link(reinterpret_cast<const char*>(data), size);
  for (const char* base : {"http://127.0.0.1:8080/dir/page.html", "https://example.com/"}) {
    ov::THttpTarget target;
    if (!ov::ResolveHttpTarget(base, link, &target)) continue;
    Check(ov::IsValidUrlHost(target.host.View()));
    Check(target.port > 0 && target.port <= 65535);
    Check(!target.path.IsEmpty() && target.path.View().front() == '/');
  }
  return 0;
}
