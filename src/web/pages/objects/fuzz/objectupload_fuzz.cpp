// Feeds any bytes to the import page's upload extraction and what it takes out to the
// manager's import of host lines: the first line is the Content-Type value (none when the
// input has no line break), the rest the body. Nothing may crash; a text taken out is never
// longer than the import accepts. The hosts' MAC look-up is answered here (no network), and
// the hosts an input added are removed again so the model stays small.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TPtrArray.h"
#include "core/TAgentRegistry.h"
#include "web/pages/objects/TObjectPages.h"

namespace {

// Made once and never destroyed: its locks must outlive the thread-local records of the lock
// order, which go first at exit.
ov::TTavrixCore& Core() {
  static ov::TCoreFactory* factory = new ov::TCoreFactory;
  static ov::TTavrixCore* core = [] {
    ov::TAgentRegistry::RegisterAgentClasses(ov::GetClassRegistry(), {});
    ov::GetClassRegistry().Freeze();
    char folder[] = "/tmp/ov_fuzz_upload.XXXXXX";
    if (::mkdtemp(folder) != nullptr) std::filesystem::current_path(folder);
    auto* made = new ov::TTavrixCore(*factory);
    made->GetObjectImport().SetHostMacLookup(
        [](const ov::TString&, ov::TString&) { return false; });
    return made;
  }();
  return *core;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  std::unique_ptr<ov::TString> contentType;
  std::string_view body = input;
  if (cut != std::string_view::npos) {
    contentType = std::make_unique<ov::TString>(input.substr(0, cut));
    body = input.substr(cut + 1);
  }
  std::string text;
  if (ov::TObjectPages::ExtractUploadedText(contentType.get(), body, text) !=
      ov::TObjectPages::TUpload::kText) {
    return 0;
  }
  if (text.size() > ov::TObjectPages::kMaxImportSize) std::abort();
  ov::TTavrixCore& core = Core();
  ov::TString report;
  if (!core.GetObjectImport().ImportObjects(text.c_str(), false, report) || report.IsEmpty()) {
    if (report.IsEmpty()) std::abort();
    return 0;
  }
  ov::TListLocks objects(core.GetListLocks(), {{ov::TListLocks::kObjects, ov::TListLocks::kWrite}});
  if (!objects.Lock(ov::TTavrixCore::kLockTimeoutMs)) return 0;
  ov::TPtrArray<uint32_t> ids;
  core.GetObjectStore().GetObjectIds(ids);
  for (uint32_t id : ids) core.RemoveObject(id);
  return 0;
}
