#include "foundation/TLanguage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "foundation/TString.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

struct Text {
  std::uint32_t id;
  const char* text;
};

void WriteLanguageFile(const std::string& path,
                       const std::vector<std::pair<const char*, std::vector<Text>>>& languages) {
  TDataFile file;
  file.Create(path.c_str());
  for (const auto& [code, texts] : languages) {
    file.BeginEntry("TAVRIX_LANG");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    file.BeginEntry("TAVRIX_LANGCODE");
    file.GetFile()->WriteString(code);
    file.EndEntry(0, 0);
    file.BeginEntry("OTHER");  // unknown entries are skipped
    file.EndEntry(0, 0);
    for (const Text& text : texts) {
      file.BeginEntry("TAVRIX_STRING");
      file.EndEntry(0, 0);
      file.BeginSubDir();
      file.BeginEntry("TAVRIX_STR_ID");
      file.GetFile()->WriteLong(&text.id);
      file.EndEntry(0, 0);
      file.BeginEntry("TAVRIX_STRING_S");
      file.GetFile()->WriteString(text.text);
      file.EndEntry(0, 0);
      file.EndSubDir();
    }
    file.EndSubDir();
  }
  file.Close();
}

TEST(TLanguageTest, SelectsByCodeAndLooksUpByPosition) {
  TempDir dir;
  WriteLanguageFile(dir.Path("resource.lng"),
                    {{"DEU", {{5, "Fehler"}, {2, "Ok"}}}, {"ENG", {{5, "Error"}, {2, "Fine"}}}});
  TLanguage language;
  language.Load(dir.Path("resource.lng").c_str());
  EXPECT_EQ(language.GetLanguageCount(), 2);
  // No language yet: a text all the same, never null.
  EXPECT_STREQ(language.GetString(0), "Resource string not found");
  EXPECT_TRUE(language.SelectLanguage("ENG"));
  EXPECT_STREQ(language.GetString(0), "Error");
  EXPECT_STREQ(language.GetString(1), "Fine");  // the stored id plays no part
  EXPECT_STREQ(language.GetString(2), "Resource string not found");
  EXPECT_STREQ(language.GetString(0xFFFFFFFFu), "Resource string not found");
  EXPECT_FALSE(language.SelectLanguage("XY"));
  EXPECT_STREQ(language.GetString(0), "Error");
  EXPECT_TRUE(language.SelectLanguage("lang=DEU;"));
  EXPECT_STREQ(language.GetString(0), "Fehler");
  ASSERT_NE(language.GetCurrent(), nullptr);
  EXPECT_EQ(language.GetCurrent()->strings[0].id, 5u);
}

TEST(TLanguageTest, DamagedFileThrowsTheDataFileError) {
  TempDir dir;
  testfiles::WriteBytes(dir.Path("resource.lng"), {1, 2, 3});
  TLanguage language;
  EXPECT_THROW(language.Load(dir.Path("resource.lng").c_str()), TException);
  EXPECT_THROW(language.Load(dir.Path("missing.lng").c_str()), TException);
  EXPECT_EQ(language.GetLanguageCount(), 0);
}

// The conversion letters of a printf format ("%-5.1f" gives "f"), "%%" left out.
std::string Conversions(const char* format) {
  std::string letters;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0123456789.*hlzjtL", *p) != nullptr) ++p;
    if (*p == '\0') return letters + "?";
    letters += *p;
  }
  return letters;
}

// Texts the code formats, with the conversions of the arguments its callers pass; a text
// with too few or wrong conversions would make Format read arguments that are not there.
// Every other text must hold no conversion at all.
static const struct {
  std::uint32_t number;
  const char* conversions;
} kFormats[] = {
    {3, "s"},    {7, "ssd"},   {8, "ss"},      {9, "suu"},  {19, "s"},   {20, "s"},   {21, "s"},
    {22, "s"},   {23, "s"},    {24, "sff"},    {25, "s"},   {26, "ff"},  {27, "s"},   {28, "s"},
    {29, "sdd"}, {30, "s"},    {31, "s"},      {32, "uu"},  {33, "s"},   {34, "s"},   {35, "ss"},
    {39, "s"},   {40, "sfu"},  {41, "s"},      {45, "s"},   {49, "s"},   {56, "ss"},  {57, "s"},
    {58, "s"},   {59, "s"},    {60, "s"},      {61, "s"},   {62, "s"},   {63, "ff"},     {64, "s"},   {70, "s"},   {71, "s"},   {72, "s"},
    {73, "s"},   {74, "s"},    {75, "s"},      {127, "ss"}, {128, "ss"}, {129, "s"},  {130, "ss"},
    {122, "d"},  {131, "ss"}, {137, "d"},  {143, "d"},  {185, "ss"},  {259, "ussss"}, {285, "s"},  {305, "uu"}, {306, "ff"}, {336, "dd"},
    {344, "f"},  {349, "f"},   {356, "sd"},    {361, "u"},  {378, "f"},  {383, "s"}, {401, "d"},
    {435, "d"},  {437, "d"},   {438, "ff"},    {439, "ff"}, {440, "ff"}, {441, "ff"}, {442, "ff"},
    {443, "ff"}, {444, "dss"}, {445, "f"},     {446, "f"},  {447, "f"},  {449, "ds"}, {461, "d"},
    {462, "d"},  {474, "s"},   {475, "s"},    {500, "s"},  {502, "d"},  {535, "sf"}, {536, "sff"},
    {537, "uu"}, {538, "ff"},  {542, "dd"},    {550, "s"},  {554, "s"},  {555, "s"},  {556, "s"},
};

class ShippedLanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(OV_BINARY_DIR) + "/bin/resource.lng";
    ASSERT_TRUE(TFile::Exists(path.c_str())) << "the build places resource.lng in bin/";
    m_language.Load(path.c_str());
    ASSERT_TRUE(m_language.SelectLanguage("ENG"));
  }
  TLanguage m_language;
};

TEST_F(ShippedLanguageTest, FormatTextsCarryTheirCallersConversions) {
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.number);
    const char* text = m_language.GetString(f.number);
    EXPECT_STRNE(text, "Resource string not found");
    EXPECT_EQ(Conversions(text), f.conversions) << text;
  }
}

TEST_F(ShippedLanguageTest, OtherTextsHoldNoConversion) {
  const auto& strings = m_language.GetCurrent()->strings;
  ASSERT_GE(strings.size(), 564u);
  for (std::uint32_t number = 0; number < strings.size(); ++number) {
    bool isFormat = false;
    for (const auto& f : kFormats) isFormat = isFormat || f.number == number;
    if (isFormat) continue;
    SCOPED_TRACE(number);
    EXPECT_EQ(std::strchr(strings[number].text.CStr(), '%'), nullptr)
        << strings[number].text.CStr();
  }
}

// The failure and result texts of the host agents, formatted with what they pass.
TEST_F(ShippedLanguageTest, HostAgentTextsFormatTheirArguments) {
  const auto text = [this](std::uint32_t number) { return m_language.GetString(number); };
  static const struct {
    std::uint32_t number;
    const char* argument;
    const char* expected;
  } kTextCases[] = {
      {20, "Login failed", "Remote command failed: Login failed"},
      {27, "Authentication failed", "Remote command failed: Authentication failed"},
      {27, "", "Remote command failed: "},
      {25, "Access denied", "Cannot read the paging file: Access denied"},
  };
  for (const auto& c : kTextCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(TString::Formatted(text(c.number), c.argument), c.expected);
  }
  EXPECT_EQ(TString::Formatted(text(26), 0.0, 50.0),
            "Only 0.0% of the paging file is free (minimum 50.0%).");
  EXPECT_EQ(TString::Formatted(text(26), 12.5, 100.0),
            "Only 12.5% of the paging file is free (minimum 100.0%).");
  EXPECT_EQ(TString::Formatted(text(349), 87.5), "87.5% of the paging file is free.");
}

TEST_F(ShippedLanguageTest, KnownTexts) {
  EXPECT_STREQ(m_language.GetString(126), "Orvanta stopped.");
  EXPECT_EQ(TString::Formatted(m_language.GetString(129), "2.1"), "Orvanta 2.1 started.");
  EXPECT_STREQ(m_language.GetString(4), "");  // a number no code uses
  // The damaged-file text must not read as a missing-file one ("Cant find").
  EXPECT_EQ(TString(m_language.GetString(127)).Find("Cant find"), -1);
}

}  // namespace
}  // namespace ov
