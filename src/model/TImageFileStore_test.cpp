#include "model/TImageFileStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/TException.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// Counts the files opened through it.
class TCountingFileSystem : public platform::FileSystem {
 public:
  platform::Error Open(const std::string& path, int flags, mode_t mode, bool setMode,
                       platform::File& file) override {
    ++opened;
    return platform::FileSystem::Open(path, flags, mode, setMode, file);
  }
  std::atomic<int> opened{0};
};

class TImageFileStoreTest : public testing::Test {
 protected:
  TImageFileStoreTest() {
    Write(m_dir.File("a.PNG"), "png-a");
    Write(m_dir.File("b.png"), "png-bb");
    Write(m_dir.File("c.jpg"), "jpg");
    Write(m_dir.File("d.gif"), "");
    std::filesystem::create_directory(m_dir.File("x.png"));
    Write(m_outside.File("secret.png"), "outside");
    std::filesystem::create_symlink(m_outside.File("secret.png"), m_dir.File("e.png"));
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::vector<std::string> Names(TImageFileStore& store) {
    TPtrArray<TString> names;
    EXPECT_TRUE(store.GetFileNames(names));
    std::vector<std::string> out;
    for (const TString& name : names) out.push_back(name.Str());
    return out;
  }

  TTempDir m_dir;
  TTempDir m_outside;
  TCountingFileSystem m_fs;
};

TEST_F(TImageFileStoreTest, ListsThePicturesByExtensionThenName) {
  static const struct {
    const char* name;
    const char* extensions;
    bool namesOnly;
    std::vector<std::string> expected;
  } kCases[] = {
      // The empty d.gif is left out once its bytes are read; the folder x.png and the link to a
      // file outside never show.
      {"bytes", "jpg;jpeg;png;gif;", false, {"c.jpg", "a.PNG", "b.png"}},
      {"names only", "jpg;jpeg;png;gif;", true, {"c.jpg", "a.PNG", "b.png", "d.gif"}},
      {"list order", "PNG;jpg", false, {"a.PNG", "b.png", "c.jpg"}},
      {"no match", "bmp", false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TImageFileStore store(m_fs);
    store.SetSource(TString(m_dir.Path()), c.extensions, c.namesOnly);
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(Names(store), c.expected);
  }
}

TEST_F(TImageFileStoreTest, LoadsTheBytesWithTheirNames) {
  TImageFileStore store(m_fs);
  store.SetSource(TString(m_dir.Path()), "png", false);
  ASSERT_TRUE(store.Load());
  ASSERT_EQ(store.GetFileCount(), 2);
  const TRefPtr<TImageFile> b = store.GetFile(1);
  EXPECT_EQ(b->GetName(), "b.png");
  EXPECT_EQ(b->GetDirectory(), TString(m_dir.Path()));
  EXPECT_EQ(b->GetSize(), 6u);
  EXPECT_EQ(std::string(b->GetData().begin(), b->GetData().end()), "png-bb");
}

TEST_F(TImageFileStoreTest, LoadingTwiceListsEachFileOnce) {
  TImageFileStore store(m_fs);
  store.SetSource(TString(m_dir.Path()), "jpg;jpeg;png;gif;", false);
  ASSERT_TRUE(store.Load());
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(Names(store), (std::vector<std::string>{"c.jpg", "a.PNG", "b.png"}));
}

TEST_F(TImageFileStoreTest, NamesOnlyReadsNoBytes) {
  TImageFileStore store(m_fs);
  store.SetSource(TString(m_dir.Path()), "jpg;jpeg;png;gif;", true);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(m_fs.opened.load(), 0);
  ASSERT_EQ(store.GetFileCount(), 4);
  for (int i = 0; i < store.GetFileCount(); ++i) {
    EXPECT_EQ(store.GetFile(i)->GetSize(), 0u);
  }
  // A null extension list keeps the former one.
  store.SetSource(TString(m_dir.Path()), nullptr, false);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(Names(store), (std::vector<std::string>{"c.jpg", "a.PNG", "b.png"}));
  EXPECT_GT(m_fs.opened.load(), 0);
}

TEST_F(TImageFileStoreTest, APatternWithoutExtensionsNamesItsOwnFolder) {
  TImageFileStore store(m_fs);
  store.SetSource(TString(m_dir.Path() + "/*.png"), "", false);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(Names(store), (std::vector<std::string>{"a.PNG", "b.png"}));
  EXPECT_EQ(store.GetFile(0)->GetDirectory(), TString(m_dir.Path()));
}

TEST_F(TImageFileStoreTest, AMissingFolderListsNothing) {
  TImageFileStore store(m_fs);
  store.SetSource(TString(m_dir.File("none")), "png", false);
  ASSERT_TRUE(store.Load());
  EXPECT_TRUE(Names(store).empty());
}

TEST_F(TImageFileStoreTest, LoadFileRefusesPathsOutsideItsFolder) {
  TImageFileStore store(m_fs);
  const TString folder(m_dir.Path());
  EXPECT_FALSE(store.LoadFile(TString(m_dir.File("e.png")), "e.png", folder));
  EXPECT_FALSE(store.LoadFile(TString(m_dir.File("../") + "x"), "x", folder));
  EXPECT_FALSE(store.LoadFile(TString(m_dir.File("x.png")), "x.png", folder));
  EXPECT_FALSE(store.LoadFile(TString(m_dir.File("d.gif")), "d.gif", folder));
  EXPECT_TRUE(store.LoadFile(TString(m_dir.File("c.jpg")), "c.jpg", folder));
  EXPECT_EQ(store.GetFileCount(), 1);
}

TEST_F(TImageFileStoreTest, TheLockTimesOutAndComesBackAfterAThrow) {
  // An unreadable file throws TFile's error; the store's slot is free again afterwards.
  class TRefusingFileSystem : public platform::FileSystem {
   public:
    platform::Error Open(const std::string& path, int, mode_t, bool, platform::File&) override {
      return platform::Error(EACCES, "open " + path + ": refused");
    }
  } refusing;
  TImageFileStore store(refusing);
  store.SetSource(TString(m_dir.Path()), "jpg", false);
  EXPECT_THROW(store.Load(), TException);
  TPtrArray<TString> names;
  EXPECT_TRUE(store.GetFileNames(names));
}

}  // namespace
}  // namespace ov
