// The report and template pages through a real web server (the page-capture helper, the
// report module installed beside the object module) over a real model: the command table,
// the store forms' Cancel and checks, the cuts, the colour slots, the default template, a
// report stored against a deleted template, the logo listing and the sample chart as the
// web file store serves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TReportStore.h"
#include "statistics/TGraphRenderer.h"
#include "testing/PngTestSupport.h"
#include "testing/TFakePageContext.h"
#include "testing/TPageCapture.h"
#include "web/WebPageHelpers.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/reports/TReportModule.h"

namespace ov {
namespace {

constexpr uint32_t kReadRight = TOperator::kRightReportsRead;
constexpr uint32_t kWriteRight = TOperator::kRightReportsWrite;
constexpr const char* kColors =
    "&txtGC1=d1e1ed&txtGC2=ffffff&txtGC3=3288fa&txtGC4=64bafa&txtGC5=bb114d&txtGC6=0e12be"
    "&txtGC7=15b729&txtGC8=000000";

class TReportPagesTest : public ::testing::Test {
 protected:
  TReportPagesTest() : m_module(m_context, 50), m_objects(m_context) {
    m_context.GetFakeAgentContext().SetGraphRendererMaker(
        [] { return std::make_unique<TGraphRenderer>(); });
    m_capture.SetObjectModule(&m_objects);
    m_capture.SetReportModule(&m_module);
    m_capture.AddOperator("Admin", "pw", kReadRight | kWriteRight);
    m_capture.AddOperator("Reader", "pw", kReadRight);
    m_capture.AddOperator("Bob", "pw", kReadRight | kWriteRight);
    m_admin = m_capture.LogIn("Admin", "pw");
    m_reader = m_capture.LogIn("Reader", "pw");
    EXPECT_FALSE(m_admin.empty());
    EXPECT_FALSE(m_reader.empty());
    // The manager always has a default template.
    m_defaultId = AddTemplate("Default template", 3);
  }

  TReportStore& Store() { return m_context.GetModel().GetReportStore(); }
  uint32_t AddTemplate(const char* name, uint16_t scheme) {
    auto entry = MakeRef<TReportTemplate>();
    entry->SetName(name);
    entry->SetSchemeId(scheme);
    Store().AddReportTemplate(entry);
    return entry->GetId();
  }
  uint32_t AddReport(const char* name, uint32_t templateId) {
    auto report = MakeRef<TReport>();
    report->SetName(name);
    report->SetTemplateId(templateId);
    Store().AddReport(report, true);
    return report->GetId();
  }
  // The id of the template of that name, 0 when none.
  uint32_t TemplateNamed(const std::string& name) {
    for (int i = 0; i < Store().GetReportTemplateCount(); ++i) {
      if (Store().GetReportTemplate(i)->GetName().Str() == name) {
        return Store().GetReportTemplate(i)->GetId();
      }
    }
    return 0;
  }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_admin);
  }
  TPageCapture::TPage StoreTemplate(const std::string& fields) {
    return Post("report.template_store.xsi", "lasturl=report.list.xsi&" + fields);
  }

  TFakePageContext m_context;
  TReportModule m_module;
  TObjectModule m_objects;
  TPageCapture m_capture;
  std::string m_admin;
  std::string m_reader;
  uint32_t m_defaultId = 0;
};

TEST_F(TReportPagesTest, CommandTable) {
  const uint32_t report = AddReport("r", m_defaultId);
  static const struct {
    const char* method;
    std::string url;
    std::string body;
    int status;
    const char* templateName;
  } kCases[] = {
      {"GET", "report.list.xsi", "", 200, "report_list.xsi"},
      // Exact words only; a word without a page is the server's 404.
      {"GET", "report.List.xsi", "", 404, ""},
      {"GET", "report.nothing.xsi", "", 404, ""},
      {"GET", "report.viewinit.xsi?reportid=424242", "", 200, "message_ok.xsi"},
      {"GET", "report.report_info.xsi?reportid=" + std::to_string(report), "", 200,
       "report_info.xsi"},
      {"GET", "report.template_prop.xsi", "", 200, "report_templateprop.xsi"},
      {"GET", "report.prop.xsi", "", 200, "report_prop.xsi"},
      // A page without its record's id.
      {"GET", "report.report_info.xsi", "", 400, ""},
      {"GET", "report.report_copy.xsi", "", 400, ""},
      {"GET", "report.delete_report.xsi", "", 400, ""},
      {"GET", "report.report_confirmremove.xsi", "", 400, ""},
      {"GET", "report.template_info.xsi", "", 400, ""},
      {"GET", "report.template_confirmremove.xsi", "", 400, ""},
      {"GET", "report.template_delete.xsi", "", 400, ""},
      // A store takes a POST only.
      {"GET", "report.report_store.xsi?txtReportName=x", "", 405, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const TPageCapture::TPage page =
        std::string(c.method) == "GET" ? Get(c.url) : Post(c.url, c.body);
    EXPECT_EQ(page.status, c.status);
    if (c.status != 404 && c.status != 400) EXPECT_EQ(page.templateName, c.templateName);
  }
  // The Cancel of every store form, whatever follows "btnCancel" in its name: back to
  // "lasturl", nothing checked or stored.
  for (const char* command : {"mail_2", "image_store", "comment_store", "graph_inputstore",
                              "extract_start", "graph_store", "template_store", "report_store"}) {
    SCOPED_TRACE(command);
    const TPageCapture::TPage page =
        Post(std::string("report.") + command + ".xsi",
             "btnCancel.x=3&txtReportName=stored&lasturl=report.list.xsi" + std::string(kColors));
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "report.list.xsi");
  }
  EXPECT_EQ(Store().GetReportCount(), 1);
  EXPECT_EQ(Store().GetReportTemplateCount(), 1);
}

TEST_F(TReportPagesTest, ReportFormChecksThenStores) {
  // The form comes back with the message and what was typed; nothing is stored.
  TPageCapture::TPage page = Post("report.report_store.xsi", "txtReportDescription=d");
  EXPECT_EQ(page.templateName, "report_prop.xsi");
  EXPECT_EQ(page.Variable("report_error"), "Report name missing");
  page = Post("report.report_store.xsi", "txtReportName=+++&txtReportDescription=typed");
  // Values are escaped as they enter the page.
  EXPECT_EQ(page.Variable("report_error"), "Report name can&#39;t be empty");
  EXPECT_EQ(page.Variable("reportdescription"), "typed");
  EXPECT_EQ(page.Variable("error"), "1");
  EXPECT_EQ(Store().GetReportCount(), 0);

  // The write right is asked only once the form passed.
  page = m_capture.Post("report.report_store.xsi",
                        "txtReportName=ok&lstTemplate=" + std::to_string(m_defaultId), m_reader);
  EXPECT_EQ(page.message, kNoAccessMessage);
  EXPECT_EQ(Store().GetReportCount(), 0);

  // A name of 70 characters keeps 64; the redirect goes to a local lasturl only.
  const std::string name(70, 'n');
  page = Post("report.report_store.xsi", "txtReportName=" + name + "&lstTemplate=" +
                                             std::to_string(m_defaultId) +
                                             "&lasturl=report.list.xsi");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "report.list.xsi");
  ASSERT_EQ(Store().GetReportCount(), 1);
  const TRefPtr<TReport> stored = Store().GetReport(0);
  EXPECT_EQ(stored->GetName().Str(), name.substr(0, 64));
  EXPECT_EQ(stored->GetTemplateId(), m_defaultId);

  // Editing preselects the report's own template, not the default one.
  const uint32_t other = AddTemplate("Other", 1);
  stored->SetTemplateId(other);
  page = Get("report.prop.xsi?reportid=" + std::to_string(stored->GetId()));
  const std::vector<std::string> ids = page.LoopValues("l1", "templateid");
  const std::vector<std::string> selected = page.LoopValues("l1", "option_selected");
  ASSERT_EQ(ids.size(), 2u);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(selected[i] == "selected", ids[i] == std::to_string(other)) << ids[i];
  }

  // A copy: "Copy of " and the name, cut to 64.
  page = Get("report.report_copy.xsi?reportid=" + std::to_string(stored->GetId()));
  EXPECT_EQ(page.location, "report.list.xsi");
  ASSERT_EQ(Store().GetReportCount(), 2);
  EXPECT_EQ(Store().GetReport(1)->GetName().Str(), ("Copy of " + name).substr(0, 64));
  EXPECT_NE(Store().GetReport(1)->GetId(), stored->GetId());

  // The confirmation leads to the delete, never to another site.
  const std::string id = std::to_string(stored->GetId());
  page = Get("report.report_confirmremove.xsi?reportid=" + id +
             "&nexturl=http%3A%2F%2Felsewhere.example%2F");
  EXPECT_EQ(page.Variable("nexturl"),
            "report.delete_report.xsi?reportid=" + id + "&amp;lasturl=report.list.xsi");
  EXPECT_EQ(page.Variable("lasturl"), "report.list.xsi");

  // Delete, and a delete of a report already gone still redirects.
  for (int n = 0; n < 2; ++n) {
    page = Get("report.delete_report.xsi?reportid=" + std::to_string(stored->GetId()));
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "report.list.xsi");
  }
  EXPECT_EQ(Store().GetReportCount(), 1);
}

TEST_F(TReportPagesTest, ListSortsAndNamesTemplates) {
  const uint32_t gone = AddTemplate("Gone", 1);
  AddReport("b", m_defaultId);
  AddReport("A", gone);
  Store().RemoveReportTemplate(gone);
  TPageCapture::TPage page = Get("report.list.xsi");
  EXPECT_EQ(page.LoopValues("l2", "reportname"), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(page.LoopValues("l2", "reporttemplate"),
            (std::vector<std::string>{"", "Default template"}));
  EXPECT_EQ(page.LoopValues("l1", "template_default"), (std::vector<std::string>{"Yes"}));
  EXPECT_EQ(page.Variable("ACCESS_REPORTS_W"), "1");
  page = Get("report.list.xsi?sort=-1");
  EXPECT_EQ(page.LoopValues("l2", "reportname"), (std::vector<std::string>{"b", "A"}));
  page = m_capture.Get("report.list.xsi", m_reader);
  EXPECT_FALSE(page.Has("ACCESS_REPORTS_W"));
  // A report whose template is gone says so on its page.
  page = Get("report.report_info.xsi?reportid=" + std::to_string(Store().GetReport(1)->GetId()));
  EXPECT_EQ(page.message, "The report&#39;s template has been deleted");
}

TEST_F(TReportPagesTest, ReportAgainstADeletedTemplate) {
  const uint32_t doomed = AddTemplate("Doomed", 1);
  const uint32_t report = AddReport("r", doomed);
  // The form was shown while the template existed; it is deleted before the post.
  ASSERT_EQ(Get("report.template_delete.xsi?templateid=" + std::to_string(doomed)).status, 302);
  TPageCapture::TPage page =
      Post("report.report_store.xsi",
           "txtReportName=new&lstTemplate=" + std::to_string(doomed) + "&lasturl=report.list.xsi");
  EXPECT_EQ(page.message, "Template no longer exists");
  EXPECT_EQ(Store().GetReportCount(), 1);
  // The model's delete gave the report the default template.
  EXPECT_EQ(Store().FindReport(report)->GetTemplateId(), m_defaultId);
  page = Get("report.list.xsi");
  EXPECT_EQ(page.LoopValues("l2", "reporttemplate"),
            (std::vector<std::string>{"Default template"}));
}

TEST_F(TReportPagesTest, HexColours) {
  static const struct {
    const char* text;
    bool hex;
  } kCases[] = {{"", false}, {"12345", false}, {"1234567", false}, {"12345g", false},
                {"ABCDEF", true}, {"a0B1c2", true}};
  for (const auto& c : kCases) {
    EXPECT_EQ(TReportPages::IsHexColor(c.text), c.hex) << c.text;
  }
}

TEST_F(TReportPagesTest, TemplateFormChecks) {
  static const struct {
    std::string body;
    const char* message;
  } kCases[] = {
      {std::string("txtReportDescription=d") + kColors, "Template name missing"},
      {std::string("txtReportName=++") + kColors, "Template name can&#39;t be empty"},
      {"txtReportName=t&txtGC1=d1e1ed", "Template data missing"},
      {std::string("txtReportName=t") + kColors + "&txtGC9=x&txtGC3=12345g",
       "Invalid color specified, specify color in hex-format"},
      {std::string("txtReportName=t") + kColors + "&lstLogo=..%2F..%2Fsettings.kvd",
       "Logo file not found"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    // Repeated fields: the first value counts, so the bad colour goes in front.
    std::string body = c.body;
    const size_t bad = body.find("&txtGC3=12345g");
    if (bad != std::string::npos) body = "txtGC3=12345g&" + body.substr(0, bad);
    const TPageCapture::TPage page = StoreTemplate(body);
    EXPECT_EQ(page.templateName, "report_templateprop.xsi");
    EXPECT_EQ(page.Variable("report_error"), c.message);
  }
  EXPECT_EQ(Store().GetReportTemplateCount(), 1);
  // The module refuses a path as the logo whoever calls it.
  TNameValueList form;
  form.AddPair("txtReportName", "t");
  form.AddPair("lstLogo", "../../settings.kvd");
  TString error;
  EXPECT_FALSE(m_module.StoreTemplate(form, error));
  EXPECT_EQ(error.Str(), "Logo file not found");
}

TEST_F(TReportPagesTest, TemplateStoreCutsAndColourSlots) {
  // A new template: name 70 -> 64, footer 200 -> 128, colours 1-7 to slots 0-6, 8 to 8.
  const std::string name(70, 'x');
  const std::string footer(200, 'f');
  TPageCapture::TPage page = StoreTemplate(
      "txtReportName=" + name + "&txtReportFooter=" + footer +
      "&lstScheme=99&lstPlacement=5&txtGC1=010101&txtGC2=020202&txtGC3=030303&txtGC4=040404"
      "&txtGC5=050505&txtGC6=060606&txtGC7=070707&txtGC8=ABCDEF");
  EXPECT_EQ(page.status, 302);
  const uint32_t id = TemplateNamed(name.substr(0, 64));
  ASSERT_NE(id, 0u);
  TRefPtr<TReportTemplate> stored = Store().FindReportTemplate(id);
  EXPECT_EQ(stored->GetFooter().Str(), footer.substr(0, 128));
  EXPECT_EQ(stored->GetSchemeId(), 99);
  EXPECT_EQ(stored->GetLogoPosition(), 5);
  for (int slot = 0; slot < 7; ++slot) {
    EXPECT_EQ(stored->GetScheme().GetColor(slot).ToHex().Str(),
              TString::Formatted("%02x%02x%02x", slot + 1, slot + 1, slot + 1).Str());
  }
  const TColor untouched = TReportColorScheme::TemplateDefault().GetColor(7);
  EXPECT_EQ(stored->GetScheme().GetColor(7), untouched);
  EXPECT_EQ(stored->GetScheme().GetColor(8).ToHex().Str(), "abcdef");

  // An empty colour keeps the stored one.
  page = StoreTemplate("templateid=" + std::to_string(id) +
                       "&txtReportName=kept&lstScheme=99&txtGC1=&txtGC2=&txtGC3=&txtGC4=&txtGC5=&txtGC6="
                       "&txtGC7=&txtGC8=111111");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(stored->GetScheme().GetColor(0).ToHex().Str(), "010101");
  EXPECT_EQ(stored->GetScheme().GetColor(8).ToHex().Str(), "111111");
  EXPECT_EQ(stored->GetScheme().GetColor(7), untouched);

  // The form shows the stored values back.
  page = Get("report.template_prop.xsi?templateid=" + std::to_string(id));
  EXPECT_EQ(page.Variable("templatename"), "kept");
  EXPECT_EQ(page.Variable("graphcolor8"), "111111");
  EXPECT_EQ(page.Variable("SCHEME_99_SEL"), "selected");
  // A new template's form starts with its defaults.
  page = Get("report.template_prop.xsi");
  EXPECT_EQ(page.Variable("newtemplate"), "1");
  EXPECT_EQ(page.Variable("templatename"), "Orvanta report");
  EXPECT_EQ(page.Variable("graphcolor1"), "d1e1ed");
  EXPECT_EQ(page.Variable("logoplacement_2_sel"), "selected");
}

TEST_F(TReportPagesTest, DefaultTemplate) {
  TPageCapture::TPage page =
      Get("report.template_delete.xsi?templateid=" + std::to_string(m_defaultId));
  EXPECT_EQ(page.message, "Illegal to remove the default template");
  EXPECT_NE(Store().FindReportTemplate(m_defaultId), nullptr);

  // "chkDefault" moves the default; an unchecked box never clears it.
  page = StoreTemplate(std::string("txtReportName=Next&chkDefault=1") + kColors);
  const uint32_t next = TemplateNamed("Next");
  EXPECT_EQ(Store().GetDefaultReportTemplateId(), next);
  page = StoreTemplate("templateid=" + std::to_string(next) + "&txtReportName=Next" + kColors);
  EXPECT_EQ(Store().GetDefaultReportTemplateId(), next);
  page = Get("report.list.xsi");
  EXPECT_EQ(page.LoopValues("l1", "templatename"),
            (std::vector<std::string>{"Default template", "Next"}));
  EXPECT_EQ(page.LoopValues("l1", "template_default"),
            (std::vector<std::string>{"<absent>", "Yes"}));
  // The former default may go now.
  page = Get("report.template_delete.xsi?templateid=" + std::to_string(m_defaultId));
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(Store().FindReportTemplate(m_defaultId), nullptr);
  page = Get("report.template_confirmremove.xsi?templateid=" + std::to_string(m_defaultId));
  EXPECT_EQ(page.message, "Template does not exist");
  page = Get("report.template_info.xsi?templateid=" + std::to_string(m_defaultId));
  EXPECT_EQ(page.message, "Template not found");
}

TEST_F(TReportPagesTest, ReportColourPairs) {
  const uint32_t own = AddTemplate("Own", 99);
  TReportColorScheme colors = Store().FindReportTemplate(own)->GetScheme();
  colors.SetColor(0, TColor{1, 2, 3, 255});
  colors.SetColor(6, TColor{7, 8, 9, 255});
  Store().FindReportTemplate(own)->SetScheme(colors);
  static const struct {
    uint16_t scheme;
    const char* bg1;    // r,g,b of colour 0
    const char* line4;  // r,g,b of colour 6
  } kCases[] = {{1, "209,225,237", "21,183,41"}, {2, "160,160,160", "220,220,220"},
                {99, "1,2,3", "7,8,9"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scheme);
    Store().FindReportTemplate(own)->SetSchemeId(c.scheme);
    const uint32_t report = AddReport("r", own);
    TNameValueList pairs;
    TString error;
    ASSERT_TRUE(m_module.GetReport(report, pairs, error));
    const auto rgb = [&](const char* format) {
      std::string text;
      for (char letter : {'r', 'g', 'b'}) {
        if (!text.empty()) text += ",";
        text += pairs.GetText(TString::Formatted(format, letter).CStr()).Str();
      }
      return text;
    };
    EXPECT_EQ(rgb("report_color_bg1_%c"), c.bg1);
    EXPECT_EQ(rgb("report_color_line4_%c"), c.line4);
    // Seven colours of three pairs, then the report's four.
    EXPECT_EQ(pairs.GetPairCount(), 7 * 3 + 4);
    EXPECT_EQ(pairs.GetPair(0).GetName().Str(), "report_color_bg1_r");
    EXPECT_EQ(pairs.GetPair(6).GetName().Str(), "report_color_grid_r");
  }
  TNameValueList none;
  TString error;
  EXPECT_FALSE(m_module.GetReport(999999, none, error));
  EXPECT_EQ(error.Str(), "Report not found");
}

TEST_F(TReportPagesTest, LogoListedAndAccepted) {
  const std::filesystem::path folder =
      std::filesystem::path(m_capture.Server().GetWebRoot()) / "reports/images/logo";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "company.PNG") << "\x89PNG\r\n\x1a\n";
  std::ofstream(folder / "notes.txt") << "no image";
  TPageCapture::TPage page = Get("report.template_prop.xsi");
  EXPECT_EQ(page.LoopValues("l1", "logo_filename"), (std::vector<std::string>{"company.PNG"}));
  page = StoreTemplate(std::string("txtReportName=Logo&lstLogo=company.PNG") + kColors);
  EXPECT_EQ(page.status, 302);
  const uint32_t id = TemplateNamed("Logo");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Store().FindReportTemplate(id)->GetLogo().Str(), "company.PNG");
  page = Get("report.template_prop.xsi?templateid=" + std::to_string(id));
  EXPECT_EQ(page.LoopValues("l1", "logo_selected"), (std::vector<std::string>{"selected"}));
  page = StoreTemplate(std::string("txtReportName=Logo&lstLogo=notes.txt") + kColors);
  EXPECT_EQ(page.Variable("report_error"), "Logo file not found");
}

TEST_F(TReportPagesTest, SampleChartInTheOperatorsStore) {
  const uint32_t own = AddTemplate("Own", 99);
  TReportColorScheme colors = Store().FindReportTemplate(own)->GetScheme();
  colors.SetColor(0, TColor{0x12, 0x34, 0x56, 255});
  Store().FindReportTemplate(own)->SetScheme(colors);
  const uint32_t second = AddTemplate("Grey", 2);
  const uint32_t first = AddTemplate("Blue", 1);
  // Scheme 1, scheme 2, and the template's own first colour.
  const struct {
    uint32_t id;
    uint8_t red, green, blue;
  } kCases[] = {{first, 0xd1, 0xe1, 0xed}, {second, 0xa0, 0xa0, 0xa0}, {own, 0x12, 0x34, 0x56}};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const TPageCapture::TPage page =
        Get("report.template_info.xsi?templateid=" + std::to_string(kCases[n].id));
    ASSERT_EQ(page.templateName, "report_templateinfo.xsi");
    EXPECT_EQ(page.Variable("graphFilename"), "/usr/Admin/graphsample.png");
    // Read back through the store, as the operator's browser gets it.
    TRefPtr<TWebFile> file = m_capture.Server().GetWebFileStore()->Resolve(
        "usr/Admin/graphsample.png", "", nullptr, nullptr, "Admin");
    ASSERT_TRUE(file);
    const std::shared_ptr<const std::string> content = file->GetContent();
    ASSERT_TRUE(content);
    const std::vector<uint8_t> png(content->begin(), content->end());
    TDecodedPng decoded;
    ASSERT_EQ(DecodePng(png, decoded), "");
    EXPECT_EQ(decoded.width, TReportPages::kSampleWidth);
    EXPECT_EQ(decoded.height, TReportPages::kSampleHeight);
    // A pixel of the band above the plot area: the scheme's first colour.
    const size_t at = (size_t{10} * decoded.width + 20) * 3;
    ASSERT_LT(at + 2, decoded.pixels.size());
    EXPECT_EQ(decoded.pixels[at], kCases[n].red);
    EXPECT_EQ(decoded.pixels[at + 1], kCases[n].green);
    EXPECT_EQ(decoded.pixels[at + 2], kCases[n].blue);
  }
  // Served to its operator only.
  EXPECT_EQ(Get("usr/Admin/graphsample.png").status, 200);
  const std::string bob = m_capture.LogIn("Bob", "pw");
  EXPECT_EQ(m_capture.Get("usr/Admin/graphsample.png", bob).status, 404);
}

}  // namespace
}  // namespace ov
