#include "app/TAppWebServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "foundation/TTemplateParams.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"
#include "testing/WebTestClient.h"
#include "web/THttpSession.h"
#include "web/pages/operators/TOperatorModule.h"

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

// A report run's notice reaches the live session of its operator, and no other session; an
// operator without a session gets nothing.
TEST(TAppWebServerTest, AUserPageGoesIntoThatOperatorsLiveSessionOnly) {
  TTempDir root(true);
  TCallRecorder recorder;
  TRecordingCoreFactory factory(recorder);
  TTavrixCore core(factory);
  for (const char* login : {"alice", "bob", "carol"}) {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    op->SetPassword("Secret1");
    op->SetRights(0x40);
    ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperator(op.Get()));
  }
  TOperatorModule operators(core.GetPageContext());
  TAppWebServer web(core, &operators);
  web.SetRootFolder(TString(OV_BINARY_DIR + "/bin/"));
  web.GetServer().SetListenPort(0);
  web.GetServer().Start();
  for (const char* login : {"alice", "bob"}) {
    SCOPED_TRACE(login);
    TClient client(web.GetServer().GetPort());
    const TResponse r =
        client.Post("login.xsi", std::string("txtUsername=") + login + "&txtPassword=Secret1");
    EXPECT_EQ(r.status, "HTTP/1.1 302 Moved");
  }

  web.AddUserPage("Statistical database is locked, try again later", "index.xsi", "alice",
                  "Tavrix");
  web.AddUserPage("Nobody sees this", "index.xsi", "carol", "Tavrix");

  const TRefPtr<THttpSession> alice = web.GetRouter().GetSessions().FindByUser("alice");
  const TRefPtr<THttpSession> bob = web.GetRouter().GetSessions().FindByUser("bob");
  ASSERT_TRUE(alice);
  ASSERT_TRUE(bob);
  EXPECT_FALSE(web.GetRouter().GetSessions().FindByUser("carol"));
  EXPECT_EQ(bob->GetPageList().GetCount(), 0);
  ASSERT_EQ(alice->GetPageList().GetCount(), 1);
  const TWebSessionPage page = alice->GetPageList().PopPage();
  EXPECT_EQ(page.m_message, "Statistical database is locked, try again later");
  EXPECT_EQ(page.m_nextUrl, "index.xsi");
  EXPECT_EQ(page.m_title, "Tavrix");
  // The manager's question for the wall screen's count, from the same session list.
  EXPECT_TRUE(web.HasLiveSession("alice"));
  EXPECT_FALSE(web.HasLiveSession("carol"));
  web.Stop();
  core.Shutdown();
}

}  // namespace
}  // namespace ov
