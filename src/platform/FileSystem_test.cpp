#include "platform/FileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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

TEST_F(FileSystemTest, OpenSetsTheModeOnACreatedFileAndWhenAsked) {
  static const struct {
    const char* what;
    bool existed;
    bool setMode;
    mode_t expected;
  } kCases[] = {
      {"created", false, false, 0600},
      {"created, mode asked", false, true, 0600},
      {"existing, mode kept", true, false, 0644},
      {"existing, mode asked", true, true, 0600},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = File("moded");
    (void)m_fs.Remove(path);
    if (c.existed) {
      std::ofstream(path) << "x";
      ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
    }
    platform::File file;
    ASSERT_FALSE(m_fs.Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600, c.setMode, file));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(path, file.GetPath());
    EXPECT_FALSE(m_fs.Close(file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(c.expected, Mode(path));
  }
  platform::File missing;
  const Error error = m_fs.Open(File("none"), O_RDONLY, 0, false, missing);
  EXPECT_EQ(ENOENT, error.Code());
  EXPECT_EQ("open " + File("none") + ": No such file or directory", error.Text());
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(FileSystemTest, OpenFileReadsWritesSeeksAndTruncates) {
  platform::File file;
  ASSERT_FALSE(m_fs.Open(File("f"), O_RDWR | O_CREAT, 0600, false, file));
  ASSERT_FALSE(m_fs.Write(file, "hello world", 11));
  ASSERT_FALSE(m_fs.WriteAt(file, "W", 1, 6));
  std::int64_t length = 0;
  ASSERT_FALSE(m_fs.GetLength(file, length));
  EXPECT_EQ(11, length);
  FileInfo info;
  ASSERT_FALSE(m_fs.GetOpenFileInfo(file, info));
  EXPECT_EQ(11u, info.size);
  EXPECT_FALSE(info.directory);

  static const struct {
    std::int64_t offset;
    std::size_t size;
    const char* expected;
  } kReads[] = {{0, 5, "hello"}, {6, 5, "World"}, {8, 10, "rld"}, {11, 4, ""}, {40, 4, ""}};
  for (const auto& r : kReads) {
    SCOPED_TRACE(r.offset);
    std::string buffer(r.size, '\0');
    std::size_t got = 99;
    ASSERT_FALSE(m_fs.ReadAt(file, buffer.data(), buffer.size(), r.offset, got));
    EXPECT_EQ(r.expected, buffer.substr(0, got));
  }

  std::int64_t position = -1;
  ASSERT_FALSE(m_fs.Seek(file, 2, SEEK_SET, position));
  EXPECT_EQ(2, position);
  char buffer[4] = {};
  std::size_t got = 0;
  ASSERT_FALSE(m_fs.Read(file, buffer, 3, got));
  EXPECT_EQ("llo", std::string(buffer, got));
  ASSERT_FALSE(m_fs.Seek(file, -1, SEEK_END, position));
  EXPECT_EQ(10, position);
  ASSERT_FALSE(m_fs.Truncate(file, 5));
  ASSERT_FALSE(m_fs.SyncFile(file));
  ASSERT_FALSE(m_fs.GetLength(file, length));
  EXPECT_EQ(5, length);
  EXPECT_EQ(EINVAL, m_fs.Seek(file, -100, SEEK_SET, position).Code());
  ASSERT_FALSE(m_fs.Close(file));

  std::vector<std::uint8_t> back;
  ASSERT_FALSE(m_fs.ReadFile(File("f"), back));
  EXPECT_EQ((std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}), back);

  // A file opened for reading refuses writes with the path in the text.
  ASSERT_FALSE(m_fs.Open(File("f"), O_RDONLY, 0, false, file));
  const Error refused = m_fs.Write(file, "x", 1);
  EXPECT_EQ(EBADF, refused.Code());
  EXPECT_NE(std::string::npos, refused.Text().find("write " + File("f")));
}

// Early write-back is a hint on an open file: the bytes and the sync are unchanged by it, and
// a closed file is refused with an error rather than handed to the kernel.
TEST_F(FileSystemTest, WriteBackRunsOnAnOpenFileOnly) {
  platform::File file;
  ASSERT_FALSE(m_fs.Open(File("w"), O_WRONLY | O_CREAT, 0600, false, file));
  const std::vector<std::uint8_t> bytes(300000, 7);
  ASSERT_FALSE(m_fs.Write(file, bytes.data(), bytes.size()));
  EXPECT_FALSE(m_fs.StartWriteBack(file, 0, 200000));
  EXPECT_FALSE(m_fs.StartWriteBack(file, 200000, 100000));
  ASSERT_FALSE(m_fs.SyncFile(file));
  ASSERT_FALSE(m_fs.Close(file));
  std::vector<std::uint8_t> back;
  ASSERT_FALSE(m_fs.ReadFile(File("w"), back));
  EXPECT_TRUE(bytes == back);
  EXPECT_EQ(EBADF, m_fs.StartWriteBack(file, 0, 1).Code());
}

TEST_F(FileSystemTest, PathCalls) {
  ASSERT_FALSE(m_fs.WriteFile(File("a"), {1}, 0600));
  ASSERT_FALSE(m_fs.WriteFile(File("b"), {2}, 0600));
  // The no-replace rename refuses an existing target and keeps both files.
  EXPECT_EQ(EEXIST, m_fs.RenameNoReplace(File("a"), File("b")).Code());
  EXPECT_TRUE(m_fs.Exists(File("a")));
  ASSERT_FALSE(m_fs.RenameNoReplace(File("a"), File("c")));
  EXPECT_FALSE(m_fs.Exists(File("a")));

  EXPECT_EQ(ENOENT, m_fs.Unlink(File("a")).Code());
  ASSERT_FALSE(m_fs.Unlink(File("c")));
  EXPECT_FALSE(m_fs.Exists(File("c")));

  ASSERT_FALSE(m_fs.ChangeMode(File("b"), 0640));
  FileInfo info;
  ASSERT_FALSE(m_fs.GetInfo(File("b"), info));
  EXPECT_EQ(0640u, info.mode);
  EXPECT_EQ(1u, info.size);
  EXPECT_GT(info.modified, 0);
  EXPECT_EQ(ENOENT, m_fs.GetInfo(File("none"), info).Code());

  ASSERT_FALSE(m_fs.MakeDirectory(File("d"), 0755));
  EXPECT_EQ(0755u, Mode(File("d")));
  ASSERT_FALSE(m_fs.GetInfo(File("d"), info));
  EXPECT_TRUE(info.directory);

  std::vector<std::string> names;
  ASSERT_FALSE(m_fs.ListDirectory(m_dir, names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", "b", "d"}), names);
  EXPECT_EQ(ENOENT, m_fs.ListDirectory(File("none"), names).Code());

  std::string current;
  ASSERT_FALSE(m_fs.CurrentDirectory(current));
  EXPECT_EQ(std::filesystem::current_path().string(), current);

  std::filesystem::create_symlink(File("d"), File("link"));
  std::string resolved;
  ASSERT_FALSE(m_fs.ResolvePath(File("link") + "/../b", resolved));
  EXPECT_EQ(std::filesystem::canonical(File("b")).string(), resolved);
  EXPECT_EQ(ENOENT, m_fs.ResolvePath(File("none"), resolved).Code());
}

}  // namespace
}  // namespace ov::platform
