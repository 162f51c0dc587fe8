// Test helper: the page context of a manager made once in a fresh folder of /tmp over the
// default core factory (no other subsystem built), for a fuzz target that drives a page's
// model operations and has no test fixture. The hosts' MAC look-up of the import is answered
// here (no network). Header-only: the fuzz executable links no test library.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "core/IPageContext.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "foundation/TClassRegistry.h"

namespace ov {

// Made once and never destroyed: its locks must outlive the thread-local records of the lock
// order, which go first at exit.
inline IPageContext& StandalonePageContext() {
  static TCoreFactory* factory = new TCoreFactory;
  static TTavrixCore* core = [] {
    TAgentRegistry::RegisterAgentClasses(GetClassRegistry(), {});
    GetClassRegistry().Freeze();
    char folder[] = "/tmp/ov_fuzz_upload.XXXXXX";
    if (::mkdtemp(folder) != nullptr) std::filesystem::current_path(folder);
    auto* made = new TTavrixCore(*factory);
    made->GetObjectImport().SetHostMacLookup([](const TString&, TString&) { return false; });
    return made;
  }();
  return core->GetPageContext();
}

}  // namespace ov
