#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ov::platform {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovfsXXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
  }
  ~FileSystemTest() override { std::filesystem::remove_all(m_dir); }
  std::string File(const char* name) const { return m_dir + "/" + name; }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(0, ::stat(path.c_str(), &info));
    return info.st_mode & 07777;
  }

  std::string m_dir;
  FileSystem& m_fs = FileSystem::Real();
};

TEST_F(FileSystemTest, WriteFileReplacesContentAndMode) {
  const std::string path = File("a");
  std::ofstream(path) << "old content that is longer";
  ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  // More than one block, so the block loop runs.
  std::vector<std::uint8_t> data(FileSystem::kWriteBlock * 2 + 17);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_FALSE(m_fs.WriteFile(path, data, 0600));
  EXPECT_EQ(0600u, Mode(path));
  std::vector<std::uint8_t> back;
  ASSERT_FALSE(m_fs.ReadFile(path, back));
  EXPECT_EQ(data, back);
}

TEST_F(FileSystemTest, ReadFileReadsEverySizeWhole) {
  // Sizes around the read block, and a file whose size the system reports as 0.
  for (const size_t size : {size_t{0}, size_t{1}, FileSystem::kWriteBlock - 1,
                            FileSystem::kWriteBlock, FileSystem::kWriteBlock + 1,
                            3 * FileSystem::kWriteBlock + 5}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 1);
    ASSERT_FALSE(m_fs.WriteFile(File("sized"), data, 0600));
    std::vector<std::uint8_t> back{1, 2, 3};
    ASSERT_FALSE(m_fs.ReadFile(File("sized"), back));
    EXPECT_EQ(data, back);
  }
  std::vector<std::uint8_t> status;
  ASSERT_FALSE(m_fs.ReadFile("/proc/self/status", status));
  const std::string text(status.begin(), status.end());
  EXPECT_EQ(0u, text.rfind("Name:", 0));
  EXPECT_NE(std::string::npos, text.find("VmRSS:"));
}

TEST_F(FileSystemTest, RenameReplacesLinkRefusesAnExistingTarget) {
  ASSERT_FALSE(m_fs.WriteFile(File("a"), {1}, 0600));
  ASSERT_FALSE(m_fs.WriteFile(File("b"), {2}, 0600));
  const Error linked = m_fs.Link(File("a"), File("b"));
  ASSERT_TRUE(linked);
  EXPECT_EQ(EEXIST, linked.Code());
  EXPECT_NE(std::string::npos, linked.Text().find("link " + File("a")));
  ASSERT_FALSE(m_fs.Link(File("a"), File("c")));
  ASSERT_FALSE(m_fs.Rename(File("a"), File("b")));
  std::vector<std::uint8_t> back;
  ASSERT_FALSE(m_fs.ReadFile(File("b"), back));
  EXPECT_EQ(std::vector<std::uint8_t>{1}, back);
  EXPECT_FALSE(m_fs.Exists(File("a")));
  EXPECT_TRUE(m_fs.Exists(File("c")));
}

TEST_F(FileSystemTest, MissingFilesAndFoldersAreNoErrorWhereExpected) {
  EXPECT_FALSE(m_fs.Remove(File("missing")));
  EXPECT_FALSE(m_fs.MakeDirectory(File("d")));
  EXPECT_FALSE(m_fs.MakeDirectory(File("d")));
  EXPECT_EQ(0700u, Mode(File("d")));
  EXPECT_FALSE(m_fs.SyncDirectory(File("d")));
  std::vector<std::uint8_t> back{9};
  const Error read = m_fs.ReadFile(File("missing"), back);
  EXPECT_EQ(ENOENT, read.Code());
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(ENOENT, m_fs.Sync(File("missing")).Code());
  EXPECT_FALSE(m_fs.CheckWrite(File("x"), 10));
}

}  // namespace
}  // namespace ov::platform
