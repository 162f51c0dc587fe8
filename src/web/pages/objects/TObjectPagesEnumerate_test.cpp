// The enumeration window through a real server (TPageCapture) on the module's model
// (TObjectTestModel): the checks of every step, the port check, the escaping of what reaches
// the window's script, the lists of this host read from /proc, and the services of the stub
// systemctl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "core/TTavrixObject.h"
#include "foundation/Escaping.h"
// The stub lies three folders up from this test's own.
#define OV_TESTING_STUBS_DIR (OV_SOURCE_DIR + "/../../../testing/stubs")
#include "testing/TSystemctlStub.h"
#include "testing/TEnumerationTestModule.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

constexpr uint32_t kEnumRights = 0x800 | 0x1000 | 0x20;
constexpr const char* kEnumNoAccess = "You do not have sufficient access to view this page";
constexpr const char* kEnumNoInstanceText = "No instance needed. Click continue";

bool EnumSortedNoCase(const Names& names) {
  return std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char l, char r) {
      return std::tolower(static_cast<unsigned char>(l)) < std::tolower(static_cast<unsigned char>(r));
    });
  });
}

bool EnumListHas(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class TObjectPagesEnumerateTest : public ::testing::Test {
 protected:
  TObjectPagesEnumerateTest() : m_module(m_model.Core().GetPageContext()) {
    m_model.Object("alpha")->SetDestination("127.0.0.1");
    // An address of the documentation range: never this host.
    m_model.Object("lost")->SetDestination("192.0.2.7");
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kEnumRights);
    m_capture.AddOperator("reader", "pw", 0x800 | 0x20);
    m_capture.AddOperator("own", "pw", kEnumRights | 0x80);
    m_session = m_capture.LogIn("admin", "pw");
  }

  std::string Alpha() const { return std::to_string(m_model.Object("alpha")->GetId()); }
  std::string Id(const char* host) const { return std::to_string(m_model.Object(host)->GetId()); }
  // Step 2 of the host's window for the selector, with the extra form fields.
  TPage Step2(const std::string& objectId, const std::string& selector,
              const std::string& extra = "", const std::string& session = "") {
    return m_capture.Post("object.enumerate2.xsi",
                          "objectid=" + objectId + "&selector=" +
                              UrlEncodeValue(selector).Str() + "&field=txtValue" + extra,
                          session.empty() ? m_session : session);
  }
  TPage Step3(const std::string& selector, const std::string& chosen,
              const std::string& value1 = "") {
    return m_capture.Post("object.enumerate3.xsi",
                          "objectid=" + Alpha() + "&selector=" + selector +
                              "&field=txtObject&lstSelection=" + UrlEncodeValue(chosen).Str() +
                              "&value1=" + UrlEncodeValue(value1).Str(),
                          m_session);
  }

  mutable TObjectTestModel m_model;
  TEnumerationTestModule m_module;
  TPageCapture m_capture;
  std::string m_session;
};

// Step 1 and the checks of step 2, one request per row.
TEST_F(TObjectPagesEnumerateTest, StepOneAndTheChecksOfStepTwo) {
  const std::string alpha = Alpha();
  const std::string first = "object.enum1.xsi?objectid=" + alpha + "&agentid=4&field=txtValue";
  const std::string scriptSelector = "a'</script>";
  const struct {
    const char* name;
    bool post;
    std::string url;
    std::string body;
    int status;
    const char* templateName;
    std::vector<std::pair<std::string, std::string>> variables;  // "-": absent
  } kCases[] = {
      {"steps 7 gives 3", false, first + "&selector=Process&steps=7", "", 200, "enum1.xsi",
       {{"steps", "3"}, {"IS_WINDOWS", "1"}, {"telnet_port", "22"}, {"object_target", "127.0.0.1"}}},
      {"steps 0 gives 2", false, first + "&selector=Process&steps=0", "", 200, "enum1.xsi",
       {{"steps", "2"}}},
      {"no steps gives 2", false, first + "&selector=Process_NIX", "", 200, "enum1.xsi",
       {{"steps", "2"}, {"IS_UNIX", "1"}, {"IS_WINDOWS", "-"}}},
      {"containing OID_INTERFACE: the SNMP form", false, first + "&selector=xOID_INTERFACE", "",
       200, "enum1.xsi", {{"IS_SNMP_ENUM", "1"}, {"community", "public"}}},
      {"containing OID_INTERFACE: no list", true, "object.enumerate2.xsi",
       "objectid=" + alpha + "&selector=xOID_INTERFACE&field=txtValue", 200, "enum2.xsi",
       {{"ERROR", "1"}, {"IS_SNMP_ENUM", "-"}, {"IS_WINDOWS", "1"},
        {"window_title", "Enumeration window"}}},
      {"a field with a quote", false,
       "object.enum1.xsi?objectid=" + alpha + "&agentid=4&selector=Process&field=a%22b", "", 400,
       "", {}},
      {"a field with a quote in step 2", true, "object.enumerate2.xsi",
       "objectid=" + alpha + "&selector=Process&field=a%22b", 400, "", {}},
      {"no selector", true, "object.enumerate2.xsi", "objectid=" + alpha + "&field=txtValue", 400,
       "", {}},
      {"step 1 without agentid", false,
       "object.enum1.xsi?objectid=" + alpha + "&selector=Process&field=txtValue", "", 400, "", {}},
      {"a selector for a script", true, "object.enumerate2.xsi",
       "objectid=" + alpha + "&selector=" + UrlEncodeValue(scriptSelector).Str() +
           "&field=txtValue",
       200, "enum2.xsi",
       {{"selector_script", ScriptStringEscape(scriptSelector).Str()},
        {"field_script", "txtValue"}, {"ERROR", "1"}}},
      {"a port after a blank", true, "object.enumerate2.xsi",
       "objectid=" + alpha +
           "&selector=Process_NIX&field=txtValue&txtUser=ovtest&txtPass=secret9&txtPort=%2022"
           "&chkTelnet=1&steps=2",
       200, "enum1.xsi",
       {{"IS_UNIX", "1"}, {"username", "ovtest"}, {"password", ""}, {"telnet_port", "22"},
        {"telnet_checked", "checked"}, {"steps", "2"}}},
      {"a port above 65535", true, "object.enumerate2.xsi",
       "objectid=" + alpha + "&selector=Process_NIX&field=txtValue&txtPass=secret9&txtPort=65536",
       200, "enum1.xsi", {{"telnet_port", "65536"}, {"password", ""}}},
      {"an empty port passes", true, "object.enumerate2.xsi",
       "objectid=" + alpha + "&selector=LogicalDisk&field=txtValue&txtPort=", 200, "enum2.xsi",
       {{"ERROR", "-"}, {"LASTSTEP", "1"}, {"window_title", "Make your selection"}}},
      {"step 2 keeps steps", true, "object.enumerate2.xsi",
       "objectid=" + alpha + "&selector=LogicalDisk&field=txtValue&steps=7", 200, "enum2.xsi",
       {{"steps", "7"}, {"LASTSTEP", "-"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TPage page = c.post ? m_capture.Post(c.url, c.body, m_session) : m_capture.Get(c.url, m_session);
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(page.templateName, c.templateName);
    for (const auto& [name, value] : c.variables) {
      SCOPED_TRACE(name);
      if (value == "-") {
        EXPECT_FALSE(page.Has(name));
      } else {
        EXPECT_EQ(page.Variable(name), value);
      }
    }
    // The password never comes back, and a script string never ends early.
    EXPECT_EQ(page.body.find("secret9"), std::string::npos);
    EXPECT_EQ(page.body.find("'</script>"), std::string::npos);
  }
}

// Without the right to change agents, or with another group's host, each step shows the
// access message and reaches no host.
TEST_F(TObjectPagesEnumerateTest, TheAccessMessageAndNoConnection) {
  TSystemctlStub systemctl;
  systemctl.AddUnit("cron.service", "active", "Regular background program processing daemon");
  const std::string reader = m_capture.LogIn("reader", "pw");
  const std::string own = m_capture.LogIn("own", "pw");
  const struct {
    const char* name;
    std::string session;
    std::string objectId;
  } kCases[] = {
      {"no right to change agents", reader, Alpha()},
      {"another group's host", own, Id("dark")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const std::string& url :
         {"object.enum1.xsi?agentid=1&selector=Service_name&field=txtValue&objectid=" + c.objectId,
          "object.enumerate2.xsi?selector=Service_name&field=txtValue&objectid=" + c.objectId,
          "object.enumerate3.xsi?selector=GEN_Object&field=txtValue&objectid=" + c.objectId}) {
      const TPage page = m_capture.Get(url, c.session);
      EXPECT_EQ(page.status, 200) << url;
      EXPECT_EQ(page.message, kEnumNoAccess) << url;
    }
    EXPECT_EQ(Step2(c.objectId, "Service_name", "", c.session).message, kEnumNoAccess);
  }
  EXPECT_TRUE(systemctl.Calls().empty());
  EXPECT_TRUE(m_module.Context().GetLogLines().empty());
}

// This host through /proc: its processes, disks, interfaces and the three steps of a counter.
TEST_F(TObjectPagesEnumerateTest, ThisHostThroughProc) {
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  const struct {
    const char* selector;
    std::string expected;
  } kCases[] = {{"Process", self}, {"LogicalDisk", "/"}, {"Network Interface", "lo"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selector);
    const TPage page = Step2(Alpha(), c.selector);
    ASSERT_EQ(page.templateName, "enum2.xsi");
    EXPECT_FALSE(page.Has("ERROR"));
    EXPECT_EQ(page.Variable("form_name"), "frmAgentEdit");
    EXPECT_EQ(page.Variable("field_name"), "txtValue");
    EXPECT_TRUE(EnumListHas(page.LoopValues("l1", "option_name"), c.expected));
    EXPECT_TRUE(EnumListHas(page.LoopValues("l1", "option_value"), c.expected));
  }

  // Step 2: the objects, sorted without case.
  TPage objects = Step2(Alpha(), "GEN_Object", "&steps=3");
  const Names objectNames = objects.LoopValues("l1", "option_name");
  EXPECT_TRUE(EnumListHas(objectNames, "Memory"));
  EXPECT_TRUE(EnumListHas(objectNames, "Processor"));
  EXPECT_TRUE(EnumSortedNoCase(objectNames));
  EXPECT_FALSE(objects.Has("LASTSTEP"));
  EXPECT_NE(objects.body.find("action=\"object.enumerate3.xsi\""), std::string::npos);

  // Step 3: an object without instances offers the one item with an empty value.
  TPage memory = Step3("GEN_Object", "Memory");
  EXPECT_EQ(memory.Variable("selector"), "GEN_Instance");
  EXPECT_EQ(memory.Variable("value1"), "Memory");
  EXPECT_EQ(memory.LoopValues("l1", "option_name"), Names{kEnumNoInstanceText});
  EXPECT_EQ(memory.LoopValues("l1", "option_value"), Names{""});
  EXPECT_EQ(memory.Variable("field1_name"), "txtObject");
  // Step 4: its counters, sorted without case.
  TPage counters = Step3("GEN_Instance", "", "Memory");
  EXPECT_EQ(counters.Variable("LASTSTEP"), "1");
  EXPECT_EQ(counters.Variable("value2"), "");
  const Names counterNames = counters.LoopValues("l1", "option_name");
  EXPECT_TRUE(EnumListHas(counterNames, "Available MBytes"));
  EXPECT_TRUE(EnumSortedNoCase(counterNames));

  // An object with instances: its instance names, sorted, then the counters of one.
  TPage processors = Step3("GEN_Object", "Processor");
  const Names instances = processors.LoopValues("l1", "option_name");
  ASSERT_FALSE(instances.empty());
  EXPECT_FALSE(EnumListHas(instances, kEnumNoInstanceText));
  EXPECT_TRUE(EnumSortedNoCase(instances));
  TPage processorCounters = Step3("GEN_Instance", instances.front(), "Processor");
  EXPECT_TRUE(EnumListHas(processorCounters.LoopValues("l1", "option_name"), "% Processor Time"));
  EXPECT_EQ(processorCounters.Variable("value2"), instances.front());

  // A name that is no object lists nothing.
  EXPECT_TRUE(Step3("GEN_Object", "memory").LoopValues("l1", "option_name").empty());
}

// Services come from systemctl, shown with their descriptions; several may be chosen.
TEST_F(TObjectPagesEnumerateTest, ServicesOfTheStubSystemctl) {
  TSystemctlStub systemctl;
  systemctl.AddUnit("cron.service", "active", "Regular background program processing daemon");
  systemctl.AddUnit("ssh.service", "inactive", "OpenBSD Secure Shell server");
  TPage page = Step2(Alpha(), "Service_name");
  ASSERT_EQ(page.templateName, "enum2.xsi");
  EXPECT_EQ(page.Variable("multiple_select"), "1");
  const Names texts = page.LoopValues("l1", "option_name");
  const Names values = page.LoopValues("l1", "option_value");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "cron.service (Regular background program processing daemon)");
  EXPECT_EQ(values[0], "cron.service");
  EXPECT_EQ(texts[1], "ssh.service (OpenBSD Secure Shell server)");
  EXPECT_NE(page.body.find("multiple"), std::string::npos);

  // Another host: the failure page, still for several services.
  page = Step2(Id("lost"), "Service_name");
  EXPECT_EQ(page.Variable("ERROR"), "1");
  EXPECT_EQ(page.Variable("multiple_select"), "1");
  EXPECT_EQ(page.Variable("IS_WINDOWS"), "1");
}

// A Windows list of another host: the failure page, and the reason in the system log.
TEST_F(TObjectPagesEnumerateTest, AnotherHostsPerformanceDataIsRefused) {
  const TPage page = Step2(Id("lost"), "Process");
  EXPECT_EQ(page.templateName, "enum2.xsi");
  EXPECT_EQ(page.Variable("ERROR"), "1");
  EXPECT_EQ(page.Variable("IS_WINDOWS"), "1");
  EXPECT_EQ(page.Variable("window_title"), "Enumeration window");
  EXPECT_TRUE(page.LoopValues("l1", "option_name").empty());
  bool logged = false;
  for (const std::string& line : m_module.Context().GetLogLines()) {
    logged = logged || line.find("not supported on this platform") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

// A deleted host: step 1 shows the data operation's text.
TEST_F(TObjectPagesEnumerateTest, ADeletedHost) {
  const TPage page = m_capture.Get(
      "object.enum1.xsi?objectid=99999&agentid=1&selector=Process&field=txtValue", m_session);
  EXPECT_EQ(page.templateName, "enum1.xsi");
  EXPECT_EQ(page.Variable("ERROR"), "1");
  EXPECT_EQ(page.Variable("error_message"), "Object has been deleted");
}

}  // namespace
}  // namespace ov
