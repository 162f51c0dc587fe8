#include "app/TAppWebServer.h"

#include <gtest/gtest.h>

#include "core/TTavrixCore.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"
#include "web/THttpSession.h"
#include "foundation/TTemplateParams.h"

namespace ov {
namespace {

// Page rendering asks the server's host for the setup guide's variables; the host hands the
// request on to the manager's setup guide, and does nothing while there is none.
TEST(TAppWebServerTest, SetupGuideVariablesComeFromTheManagersGuide) {
  static const struct {
    const char* name;
    bool guideMissing;
    int fills;
  } kCases[] = {
      {"with a guide", false, 1},
      {"without a guide", true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDir root(true);
    TCallRecorder recorder;
    struct TFactory : TRecordingCoreFactory {
      using TRecordingCoreFactory::TRecordingCoreFactory;
      std::unique_ptr<ISetupGuide> CreateSetupGuide(TTavrixCore& core) override {
        return guideMissing ? nullptr : TRecordingCoreFactory::CreateSetupGuide(core);
      }
      bool guideMissing = false;
    } factory(recorder);
    factory.guideMissing = c.guideMissing;
    TTavrixCore core(factory);
    TAppWebServer server(core, nullptr);
    TTemplateParams variables;
    const TRefPtr<THttpSession> session = MakeRef<THttpSession>("Admin", "id", 0);
    server.GetHost().FillSetupGuide(variables, "/object.list.xsi", *session);
    EXPECT_EQ(recorder.Count("setup guide: fill /object.list.xsi"), c.fills);
  }
}

}  // namespace
}  // namespace ov
