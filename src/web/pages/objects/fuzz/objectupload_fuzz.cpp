// Feeds any bytes to the import page's upload extraction and what it takes out to the
// page context's import of host lines: the first line is the Content-Type value (none when the
// input has no line break), the rest the body. Nothing may crash; a text taken out is never
// longer than the import accepts. The hosts' MAC look-up is answered by the helper (no
// network), and the hosts an input added are removed again so the model stays small.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/IPageContext.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TObjectStore.h"
#include "foundation/TPtrArray.h"
#include "testing/TStandalonePageContext.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/objects/TObjectPages.h"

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
  ov::IPageContext& context = ov::StandalonePageContext();
  ov::TString report;
  if (!context.ImportObjects(text.c_str(), false, report) || report.IsEmpty()) {
    if (report.IsEmpty()) std::abort();
    return 0;
  }
  ov::TListLocks objects(context.GetListLocks(),
                         {{ov::TListLocks::kObjects, ov::TListLocks::kWrite}});
  if (!objects.Lock(ov::TObjectModule::kDefaultLockTimeoutMs)) return 0;
  ov::TPtrArray<uint32_t> ids;
  context.GetModel().GetObjectStore().GetObjectIds(ids);
  for (uint32_t id : ids) context.GetModel().RemoveObject(id);
  return 0;
}
