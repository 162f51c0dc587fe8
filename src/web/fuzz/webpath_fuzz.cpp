// Fuzzes the store's request-path look-up: any path, as an operator's request, against a
// store with files in the web tree, the user area and the temporary area. Another
// operator's file must never come back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/Escaping.h"
#include "foundation/FileNames.h"
#include "web/TWebFileStore.h"

namespace {

ov::TWebFileStore* MakeStore() {
  auto* store = new ov::TWebFileStore();
  store->Start(ov::TString("/nonexistent-orvanta-root/"));
  store->StoreUserFile("/usr/alice/graph1.png", "alice", 5);
  store->StoreUserFile("/usr/alice/reports/immediate/r.htm", "alice", 5);
  store->StoreUserFile("/usr/bob/graph1.png", "bob", 3);
  store->PublishDiskFile("/tmp/image/x.png", ov::TString("/nonexistent-orvanta-root/x.png"));
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ov::TWebFileStore* store = MakeStore();
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  ov::UrlDecode(path);
  ov::GetFileName(path);
  std::uint32_t length = 0;
  ov::TString extension;
  bool fromUser = false;
  ov::TRefPtr<ov::TWebFile> file = store->Resolve(path, "ENG", &length, &extension, "bob", &fromUser);
  if (file) {
    auto content = file->GetContent();
    if (content && *content == "alice") std::abort();  // another operator's file
  }
  return 0;
}
