// Fuzzes loading www.dat: any bytes as the program's www.dat must load what they can and
// never crash, and no entry may claim more bytes than the file has.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/TPtrArray.h"
#include "web/TWebFileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string root = [] {
    char pattern[] = "/tmp/ov_wwwdat_fuzz_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return std::string(dir != nullptr ? dir : "/tmp") + "/";
  }();
  std::FILE* out = std::fopen((root + "www.dat").c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  ov::TWebFileStore store;
  store.Start(ov::TString(root.c_str()));
  for (const char* path : {"login.htm", "img/sym_on.gif", "doc/index.htm"}) {
    ov::TRefPtr<ov::TWebFile> file = store.Resolve(path, "ENG");
    if (file && file->GetSize() > size) std::abort();
  }
  ov::TPtrArray<ov::TString> names, titles, snippets;
  store.SearchDocuments("ENG", "alarm agent", true, true, &names, &titles, &snippets);
  if (store.GetMemoryUsage() > size) std::abort();
  return 0;
}
