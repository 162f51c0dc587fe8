// The page modules' one dispatcher through a real server (TPageCapture): the Cancel button
// before the access and method checks, a store's refused GET, the refusal of a session
// without the row's rights, the server's 404 for an unknown or unserved word, and the 400 of
// a page that answered nothing.
#include "web/pages/kit/PageDispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/TPageCapture.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {
namespace {

constexpr uint32_t kRowRights = 0x4 | 0x8;
constexpr const char* kNoAccess = "You do not have sufficient access to view this page";

struct TTestCall : TPageCall {
  int& runs;
};

// Every page answers the message page "ran <command word>".
void Ran(TTestCall& c) {
  ++c.runs;
  ShowMessagePage(c.server, c.connection, c.request, "ran " + std::string(c.command), "x.xsi");
}

constexpr TRowEffect kView = TRowEffect::kView;

const TPageRow<TTestCall> kRows[] = {
    {"open", TWordCase::kExact, 0, nullptr, Ran, kView},
    {"AnyCase", TWordCase::kAnyCase, 0, nullptr, Ran, kView},
    {"guarded", TWordCase::kExact, kRowRights, nullptr, Ran, kView},
    {"form", TWordCase::kExact, kRowRights, CancelToLastUrl<TTestCall>, Ran, kView},
    {"store", TWordCase::kExact, kRowRights, CancelToLastUrl<TTestCall>, Ran, TRowEffect::kStore},
    {"command", TWordCase::kExact, 0, nullptr, Ran, TRowEffect::kAction},
    {"unserved", TWordCase::kExact, 0, nullptr, nullptr, kView},
    {"silent", TWordCase::kExact, 0, nullptr, [](TTestCall& c) { ++c.runs; }, kView},
    {"nobutton", TWordCase::kExact, 0, nullptr,
     [](TTestCall& c) {
       ++c.runs;
       c.unserved = true;
     },
     kView},
};

const TPageTable<TPageRow<TTestCall>> kTables[] = {{"settings", kRows}};

// A module of the settings word that dispatches through the kit under the rules it is given.
class TTestModule final : public TWebModule {
 public:
  explicit TTestModule(const TPageRules& rules) : m_rules(rules) {}
  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override {
    DispatchPage<TPageRow<TTestCall>>(
        kTables, moduleWord, commandWord, m_rules, [&](const TPageRow<TTestCall>&) {
          return TTestCall{{server, connection, request, commandWord, false}, m_runs};
        });
  }
  int Runs() const { return m_runs; }

 private:
  TPageRules m_rules;
  int m_runs = 0;  // only the one test thread's requests run pages, one at a time
};

TEST(PageDispatchTest, Rules) {
  static const struct {
    const char* name;
    bool badRequest;  // TPageRules::badRequestWhenUnanswered
    uint32_t rights;  // the session's
    const char* url;
    int status;
    const char* message;   // the message page's, "" for none
    const char* location;  // the redirect's, "" for none
    int runs;
  } kCases[] = {
      {"exact word", true, 0, "settings.open.xsi", 200, "ran open", "", 1},
      {"exact word, other case", true, 0, "settings.Open.xsi", 404, "", "", 0},
      {"any-case word", true, 0, "settings.anycase.xsi", 200, "ran anycase", "", 1},
      {"unknown word", true, 0, "settings.nosuchpage.xsi", 404, "", "", 0},
      {"rights: none of them", true, 0x10, "settings.guarded.xsi", 200, kNoAccess, "", 0},
      {"rights: one suffices", true, 0x8, "settings.guarded.xsi", 200, "ran guarded", "", 1},
      {"Cancel without rights", true, 0, "settings.form.xsi?btnCancel.x=3&lasturl=a.xsi", 302,
       "", "a.xsi", 0},
      {"Cancel without lasturl", true, 0x4, "settings.form.xsi?btnCancel=1", 302, "",
       "index.xsi", 0},
      {"no Cancel on the row", true, 0, "settings.open.xsi?btnCancel=1", 200, "ran open", "", 1},
      {"form without Cancel", true, 0x4, "settings.form.xsi", 200, "ran form", "", 1},
      {"store: a GET is refused", true, 0x4, "settings.store.xsi", 405, "", "", 0},
      {"store: Cancel by GET", true, 0x4, "settings.store.xsi?btnCancel=1&lasturl=a.xsi", 302, "",
       "a.xsi", 0},
      {"command from a page of the server", true, 0, "settings.command.xsi", 200, "ran command",
       "", 1},
      {"unserved word", true, 0, "settings.unserved.xsi", 404, "", "", 0},
      {"unanswered: 400", true, 0, "settings.silent.xsi", 400, "", "", 1},
      {"unanswered: the server's 404", false, 0, "settings.silent.xsi", 404, "", "", 1},
      {"left to the server", true, 0, "settings.nobutton.xsi", 404, "", "", 1},
      {"another module word", true, 0x4, "object.open.xsi", 404, "", "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTestModule module(TPageRules{c.badRequest});
    TPageCapture capture;
    capture.SetSettingsModule(&module);
    capture.SetObjectModule(&module);
    capture.AddOperator("op", "pw", c.rights);
    const std::string session = capture.LogIn("op", "pw");
    ASSERT_FALSE(session.empty());
    const TPageCapture::TPage page = capture.Get(c.url, session);
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(page.message, c.message);
    EXPECT_EQ(page.location, c.location);
    EXPECT_EQ(module.Runs(), c.runs);
    EXPECT_TRUE(page.trailing.empty());
  }
}

}  // namespace
}  // namespace ov
