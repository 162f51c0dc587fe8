// Every agent kind the program builds has its symbol and its text icon in the shipped www.dat:
// the web server of the program serves each kind's icons, and the popup button, as GIFs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agents/BuiltAgentClasses.h"
#include "app/TAppWebServer.h"
#include "core/TAgentRegistry.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TRefPtr.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"
#include "testing/WebTestClient.h"

namespace ov {
namespace {

TEST(TAppIconsTest, EveryBuiltKindsIconIsServedAsAGif) {
  TClassRegistry registry;
  RegisterBuiltAgentClasses(registry);
  TPtrArray<TClassRecord*> kinds;
  TAgentRegistry::ListAgentKinds(registry, kinds, false);
  ASSERT_GT(kinds.GetCount(), 0);

  std::vector<std::string> files{"bu_popup.gif"};
  for (TClassRecord* kind : kinds) {
    TTavrixPlugin* made = TAgentRegistry::CreateAgent(registry, kind->className, nullptr);
    ASSERT_NE(made, nullptr) << kind->className;
    const TRefPtr<TTavrixPlugin> probe(made);
    files.push_back(probe->GetIcon().Str());
    // The NOC view heads each kind's column with its text icon.
    EXPECT_FALSE(probe->GetTextIcon().IsEmpty()) << kind->className;
    if (!probe->GetTextIcon().IsEmpty()) files.push_back(probe->GetTextIcon().Str());
  }

  TTempDir root(true);
  TCallRecorder recorder;
  TRecordingCoreFactory factory(recorder);
  TTavrixCore core(factory);
  TAppWebServer web(core, nullptr);
  web.SetRootFolder(TString(OV_BINARY_DIR + "/bin/"));
  web.GetServer().SetListenPort(0);
  web.GetServer().Start();
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TClient client(web.GetServer().GetPort());
    const TResponse r = client.Get("img/" + file);
    EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(r.Header("Content-Type"), "image/gif");
    EXPECT_EQ(r.body.substr(0, 6), "GIF89a");
  }
  web.Stop();
  core.Shutdown();
}

}  // namespace
}  // namespace ov
