#include "model/TReportTemplate.h"

#include <gtest/gtest.h>

#include "foundation/TIdCounter.h"
#include "foundation/TMemoryFile.h"
#include "foundation/TNameValueList.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

TEST(TReportTemplateTest, Defaults) {
  TReportTemplate reportTemplate;
  EXPECT_EQ(reportTemplate.GetLogoPosition(), 2);
  EXPECT_EQ(reportTemplate.GetSchemeId(), 0);
  EXPECT_EQ(reportTemplate.GetScheme(), TReportColorScheme::TemplateDefault());
  EXPECT_EQ(reportTemplate.GetScheme().GetColor(3), (TColor{100, 186, 250, 255}));
  EXPECT_EQ(reportTemplate.GetScheme().GetColor(8), (TColor{0, 0, 0, 255}));
}

TEST(TReportTemplateTest, BlockLayoutAndRoundTrip) {
  TempDir dir;
  TReportTemplate reportTemplate;
  reportTemplate.SetId(31);
  reportTemplate.SetName("Corporate");
  reportTemplate.SetDescription("Blue");
  reportTemplate.SetHeader("Head");
  reportTemplate.SetFooter("Foot");
  reportTemplate.SetLogo("logo.png");
  reportTemplate.SetLogoPosition(6);
  reportTemplate.SetFlags(5);
  reportTemplate.SetSchemeId(99);
  TReportColorScheme scheme;
  scheme.SetId(12);
  scheme.SetColor(0, TColor{1, 2, 3, 4});
  scheme.SetColor(8, TColor{9, 8, 7, 6});
  reportTemplate.SetScheme(scheme);
  const std::string first = dir.Path("first.kvd");
  testfiles::WriteDataFile(first, [&](TDataFile& file) { reportTemplate.Save(file); });

  TDataFile layout;
  ASSERT_TRUE(testfiles::OpenAtEntry(layout, first, "REPORT_T_BEGIN"));
  EXPECT_EQ(testfiles::BlockLayout(layout),
            "REPORT_T_NAME:24,REPORT_T_DESC:16,REPORT_T_HEAD:16,REPORT_T_LOGO:24,"
            "REPORT_T_LPOS:8,REPORT_T_FOOT:16,REPORT_T_ID:8,REPORT_T_FLAG:8,REPORT_T_CSCH:8,"
            "REPORT_T_COLR:40");

  TReportTemplate loaded;
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, first, "REPORT_T_BEGIN"));
  loaded.Load(in);
  EXPECT_EQ(loaded.GetId(), 31u);
  EXPECT_EQ(loaded.GetName(), "Corporate");
  EXPECT_EQ(loaded.GetFooter(), "Foot");
  EXPECT_EQ(loaded.GetLogoPosition(), 6);
  EXPECT_EQ(loaded.GetSchemeId(), 99);
  EXPECT_EQ(loaded.GetScheme(), scheme);
  const std::string second = dir.Path("second.kvd");
  testfiles::WriteDataFile(second, [&](TDataFile& file) { loaded.Save(file); });
  EXPECT_EQ(testfiles::ReadBytes(first), testfiles::ReadBytes(second));
}

TEST(TReportTemplateTest, MissingKeysKeepDefaultsAndIdRaisesCounter) {
  TempDir dir;
  const uint32_t id = GetIdCounter().GetCurrent() + 300;
  testfiles::WriteDataFile(dir.Path("a.kvd"), [&](TDataFile& file) {
    file.BeginEntry("REPORT_T_BEGIN");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    file.BeginEntry("REPORT_T_ID");
    file.GetFile()->WriteLong(&id);
    file.EndEntry(0, 0);
    // Too short to be a scheme: ignored.
    file.BeginEntry("REPORT_T_COLR");
    file.GetFile()->WriteLong(&id);
    file.EndEntry(0, 0);
    file.EndSubDir();
  });
  TReportTemplate loaded;
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, dir.Path("a.kvd"), "REPORT_T_BEGIN"));
  loaded.Load(in);
  EXPECT_EQ(loaded.GetId(), id);
  EXPECT_EQ(loaded.GetLogoPosition(), 2);
  EXPECT_EQ(loaded.GetScheme(), TReportColorScheme::TemplateDefault());
  EXPECT_GT(GetIdCounter().NextId(), id);
}

TEST(TReportTemplateTest, SchemeStoredFormIsByteExact) {
  TReportColorScheme scheme;
  scheme.SetId(0x04030201);
  for (int i = 0; i < TReportColorScheme::kColorCount; ++i) {
    scheme.SetColor(i, TColor{static_cast<uint8_t>(i), static_cast<uint8_t>(10 + i),
                              static_cast<uint8_t>(20 + i), static_cast<uint8_t>(30 + i)});
  }
  TMemoryFile out;
  scheme.Write(out);
  ASSERT_EQ(out.Tell(), 40);
  const uint8_t* bytes = out.GetBuffer();
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 10);
  EXPECT_EQ(bytes[6], 20);
  EXPECT_EQ(bytes[7], 30);
  EXPECT_EQ(bytes[39], 38);
  TMemoryFile in;
  in.Write(bytes, 40);
  in.Seek(0, 0);
  TReportColorScheme read;
  read.Read(in);
  EXPECT_EQ(read, scheme);
}

TEST(TReportTemplateTest, BuiltInSchemes) {
  TReportColorScheme scheme;
  EXPECT_FALSE(TReportColorScheme::BuiltIn(0, scheme));
  EXPECT_FALSE(TReportColorScheme::BuiltIn(99, scheme));
  ASSERT_TRUE(TReportColorScheme::BuiltIn(1, scheme));
  EXPECT_EQ(scheme.GetId(), 1u);
  EXPECT_EQ(scheme.GetColor(3), (TColor{100, 186, 0, 255}));
  ASSERT_TRUE(TReportColorScheme::BuiltIn(2, scheme));
  EXPECT_EQ(scheme.GetColor(6), (TColor{220, 220, 220, 255}));
  ASSERT_TRUE(TReportColorScheme::BuiltIn(3, scheme));
  EXPECT_EQ(scheme.GetId(), 3u);
  EXPECT_EQ(scheme.GetColor(1), (TColor{212, 212, 212, 255}));
  EXPECT_EQ(scheme.GetColor(7), (TColor{255, 146, 8, 255}));
}

TEST(TReportTemplateTest, ColorSchemeForm) {
  TNameValueList form;
  form.AddPair("template_color_1", "102030");
  form.AddPair("template_color_7", "A0b0C0");
  form.AddPair("template_color_8", "000000");
  form.AddPair("template_color_2", "12345");
  form.AddPair("template_color_3", "zz0000");
  TReportColorScheme scheme = ReadColorSchemeForm(form);
  const TColor white;
  EXPECT_EQ(scheme.GetId(), 0u);
  EXPECT_EQ(scheme.GetColor(0), (TColor{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(scheme.GetColor(1), white);
  EXPECT_EQ(scheme.GetColor(2), white);
  EXPECT_EQ(scheme.GetColor(6), (TColor{0xA0, 0xB0, 0xC0, 255}));
  EXPECT_EQ(scheme.GetColor(7), white);
  EXPECT_EQ(scheme.GetColor(8), (TColor{0, 0, 0, 255}));
  TNameValueList empty;
  EXPECT_EQ(ReadColorSchemeForm(empty).GetColor(8), white);
  TColor color{1, 2, 3, 4};
  EXPECT_EQ(color.ToHex(), "010203");
  EXPECT_EQ(color.ToPacked(), 0xFF010203u);
}

}  // namespace
}  // namespace ov
