// The checks every page of the object module shares, through a real server (TPageCapture):
// rights, a required id, and the own-objects check on a record addressed by id.
#include <gtest/gtest.h>

#include <string>

#include "core/TOperator.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

// A page "object.check.xsi?objectid=N" that runs the shared checks and answers "allowed".
class TCheckingModule final : public TObjectModule {
 public:
  using TObjectModule::TObjectModule;
  void Dispatch(THttpServer& server, std::string_view, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override {
    if (commandWord != "check") return;
    if (!CheckAccess(server, connection, request, TOperator::kRightObjectsRead)) return;
    uint32_t objectId = 0;
    if (!GetRequiredId(server, connection, request, "objectid", objectId)) return;
    if (!CheckObjectAccess(server, connection, request, objectId)) return;
    ShowMessagePage(server, connection, request, "allowed", kHomePage);
  }
};

TEST(TObjectPageBaseTest, RecordsAddressedByIdAreCheckedForTheOwnObjectsRight) {
  TObjectTestModel model;
  TCheckingModule module(model.Core().GetPageContext(), 100);
  TPageCapture capture;
  capture.SetObjectModule(&module);
  capture.AddOperator("own", "pw", TOperator::kRightOwnObjects | TOperator::kRightObjectsRead);
  capture.AddOperator("other", "pw", TOperator::kRightObjectsRead);
  capture.AddOperator("agentsonly", "pw", TOperator::kRightAgentsRead);
  capture.AddOperator("ghost", "pw", TOperator::kRightOwnObjects | TOperator::kRightObjectsRead);

  const std::string alpha = std::to_string(model.Object("alpha")->GetId());
  const std::string dark = std::to_string(model.Object("dark")->GetId());
  const struct {
    const char* name;
    const char* login;
    std::string query;
    int status;
    const char* message;
  } kCases[] = {
      {"own host", "own", "objectid=" + alpha, 200, "allowed"},
      {"foreign host", "own", "objectid=" + dark, 200,
       "You do not have sufficient access to view this page"},
      {"without the right every host", "other", "objectid=" + alpha, 200, "allowed"},
      {"unknown host", "own", "objectid=999999", 200, "Object has been deleted"},
      {"unknown operator", "ghost", "objectid=" + alpha, 200, "Failed to find user information"},
      {"missing id", "own", "", 400, ""},
      {"missing right", "agentsonly", "objectid=" + alpha, 200,
       "You do not have sufficient access to view this page"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string session = capture.LogIn(c.login, "pw");
    ASSERT_FALSE(session.empty());
    const TPageCapture::TPage page = capture.Get("object.check.xsi?" + c.query, session);
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(page.message, c.message);
    if (c.status == 200) {
      EXPECT_EQ(page.templateName, "message_ok.xsi");
      EXPECT_EQ(page.lastUrl, "index.xsi");
    } else {
      EXPECT_EQ(page.templateName, "");
    }
  }
}

// Without a page of its own the module leaves the request to the server's 404.
TEST(TObjectPageBaseTest, CommandsWithoutAPageAnswerNotFound) {
  TObjectTestModel model;
  TObjectModule module(model.Core().GetPageContext(), 100);
  TPageCapture capture;
  capture.SetObjectModule(&module);
  capture.AddOperator("own", "pw", 0xFFFFFFFF);
  const std::string session = capture.LogIn("own", "pw");
  const TPageCapture::TPage page = capture.Get("object.agents.xsi?objectid=1", session);
  EXPECT_EQ(page.status, 404);
  EXPECT_EQ(page.templateName, "");
}

}  // namespace
}  // namespace ov
