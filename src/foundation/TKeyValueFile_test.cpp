#include "foundation/TKeyValueFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace ov {
namespace {

TEST(TKeyValueFileTest, ParsesLines) {
  static const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> pairs;
  } kCases[] = {
      {"# comment\n[section]\n\nport = 8080 \n", {{"port", "8080"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"=x\nnovalue=\nno equals sign\n =y", {}},
      {"\tkey\t=\tvalue with blanks \r\n", {{"key", "value with blanks"}}},
      {"x=1\nx=2", {{"x", "1"}, {"x", "2"}}},
      {"  # indented comment\n  [indented]", {}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TKeyValueFile file;
    EXPECT_TRUE(file.Parse(c.text));
    ASSERT_EQ(file.GetCount(), static_cast<int>(c.pairs.size()));
    for (int i = 0; i < file.GetCount(); ++i) {
      EXPECT_EQ(file.GetAt(i).name.Str(), c.pairs[static_cast<size_t>(i)].first);
      EXPECT_EQ(file.GetAt(i).value.Str(), c.pairs[static_cast<size_t>(i)].second);
    }
  }
}

TEST(TKeyValueFileTest, LoadsFileAndLooksUpIgnoringCase) {
  TKeyValueFile file;
  ASSERT_TRUE(file.Load("testdata/init.cfg"));
  EXPECT_EQ(file.GetCount(), 4);
  static const struct {
    const char* key;
    const char* value;
  } kCases[] = {
      {"port", "8080"}, {"PORT", "8080"}, {"a", "b=c"}, {"name", "two words"}, {"missing", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(file.GetValue(c.key), c.value);
  }
}

TEST(TKeyValueFileTest, ReadOnlyAndMissingFiles) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ov_kvf_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "init.cfg").string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("webserver_port=81\n", f);
  // A line longer than any fixed buffer stays one line.
  std::fputs(("long=" + std::string(1000, 'v') + "x=y\n").c_str(), f);
  std::fclose(f);
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);

  TKeyValueFile file;
  EXPECT_TRUE(file.Load(path.c_str()));
  EXPECT_EQ(file.GetValue("webserver_port"), "81");
  EXPECT_EQ(file.GetValue("long").GetLength(), 1003);
  EXPECT_EQ(file.GetCount(), 2);

  TKeyValueFile missing;
  EXPECT_FALSE(missing.Load((dir / "absent.cfg").c_str()));
  EXPECT_FALSE(missing.Load(nullptr));
  TKeyValueFile folder;
  EXPECT_FALSE(folder.Load(dir.c_str()));  // opening works, reading fails
  EXPECT_EQ(folder.GetCount(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ov
