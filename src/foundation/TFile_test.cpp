#include "foundation/TFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/TException.h"
#include "testing/TFailingFileSystem.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

constexpr const char* kBuiltInKeyHex = "3e91c45a0f7be268b914d3862cf05da7";

// Writes with one function and returns the file's size on disk.
std::int64_t SizeAfter(const std::string& path, bool encrypted,
                       const std::function<void(TFile&)>& write) {
  TFile file;
  if (!encrypted) file.DisableEncryption();
  file.Open(path.c_str(), "wb");
  write(file);
  const std::int64_t length = file.GetLength();
  file.Close();
  return length;
}

TEST(TFileTest, TypedValuesOccupyWholeBlocksWhenEnciphered) {
  TempDir dir;
  static const std::uint32_t kLong = 0x01020304;
  static const struct {
    const char* what;
    bool encrypted;
    std::function<void(TFile&)> write;
    std::int64_t size;
  } kCases[] = {
      {"long enciphered", true, [](TFile& f) { f.WriteLong(&kLong); }, 8},
      {"long plain", false, [](TFile& f) { f.WriteLong(&kLong); }, 4},
      {"empty string enciphered", true, [](TFile& f) { f.WriteString(""); }, 16},
      {"empty string plain", false, [](TFile& f) { f.WriteString(""); }, 5},
      {"10 characters enciphered", true, [](TFile& f) { f.WriteString("0123456789"); }, 24},
      {"zero bytes", true, [](TFile& f) { EXPECT_EQ(f.Write("x", 0), 0u); }, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SizeAfter(dir.Path("f"), c.encrypted, c.write), c.size);
  }
}

TEST(TFileTest, EveryTypedValueRoundTripsEncipheredAndPlain) {
  TempDir dir;
  for (bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "enciphered" : "plain");
    const std::uint8_t b = 0xA5;
    const std::uint16_t s = 0xBEEF;
    const std::uint32_t l = 0xDEADBEEF;
    const TString text = "settings \xe4 text";
    {
      TFile file;
      if (!encrypted) file.DisableEncryption();
      file.Open(dir.Path("values").c_str(), "wb");
      EXPECT_EQ(file.WriteByte(&b), 1u);
      file.WriteShort(&s);
      file.WriteLong(&l);
      file.WriteString(text);
      file.WriteString("");
    }
    TFile file;
    if (!encrypted) file.DisableEncryption();
    file.Open(dir.Path("values").c_str(), "rb");
    std::uint8_t b2 = 0;
    std::uint16_t s2 = 0;
    std::uint32_t l2 = 0;
    TString text2 = "x";
    TString empty = "y";
    file.ReadByte(&b2);
    file.ReadShort(&s2);
    file.ReadLong(&l2);
    file.ReadString(&text2);
    file.ReadString(&empty);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(l2, l);
    EXPECT_EQ(text2, text);
    EXPECT_EQ(empty, "");
    EXPECT_TRUE(file.IsEOF());
  }
}

TEST(TFileTest, PlainValuesAreLittleEndian) {
  TempDir dir;
  {
    TFile file;
    file.DisableEncryption();
    file.Open(dir.Path("le").c_str(), "wb");
    const std::uint16_t s = 0x0102;
    const std::uint32_t l = 0x03040506;
    file.WriteShort(&s);
    file.WriteLong(&l);
    file.WriteString("ab");
  }
  EXPECT_EQ(
      testfiles::ReadBytes(dir.Path("le")),
      (std::vector<std::uint8_t>{0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 3, 0, 0, 0, 'a', 'b', 0}));
}

// 13 bytes written in one call occupy two blocks; a read that starts where a write began or
// on a block boundary inside it returns the written bytes, and a short read skips the rest of
// its last block.
TEST(TFileTest, ThirteenBytesInOneCall) {
  TempDir dir;
  const char kData[13] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'};
  {
    TFile file;
    file.Open(dir.Path("13").c_str(), "wb");
    file.Write(kData, 13);
  }
  static const struct {
    const char* what;
    std::vector<std::uint32_t> calls;
    std::string expected;
  } kCases[] = {
      {"one call of 13", {13}, "abcdefghijklm"},
      {"8 then 5", {8, 5}, "abcdefghijklm"},
      {"5 then 8", {5, 8}, std::string("abcdeijklm\0\0\0", 13)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TFile file;
    file.Open(dir.Path("13").c_str(), "rb");
    std::string got;
    for (std::uint32_t size : c.calls) {
      char buffer[16] = {};
      file.Read(buffer, size);
      got.append(buffer, size);
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(file.Tell(), 16);
  }
}

TEST(TFileTest, DamagedStringLengthThrowsReadError) {
  TempDir dir;
  for (bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "enciphered" : "plain");
    const std::string path = dir.Path(encrypted ? "damaged.enc" : "damaged.txt");
    static const std::uint32_t kLengths[] = {9, 1000, 0xFFFFFFFFu};
    for (std::uint32_t length : kLengths) {
      SCOPED_TRACE(length);
      {
        TFile file;
        if (!encrypted) file.DisableEncryption();
        file.Open(path.c_str(), "wb");
        file.WriteLong(&length);
        file.Write("12345678", 8);  // fewer bytes than the length announces
      }
      TFile file;
      if (!encrypted) file.DisableEncryption();
      file.Open(path.c_str(), "rb");
      TString text;
      try {
        file.ReadString(&text);
        ADD_FAILURE() << "no exception";
      } catch (const TException& e) {
        EXPECT_EQ(e.GetText(), TString::Formatted("Cant read from file %s", path.c_str()));
      }
    }
  }
}

TEST(TFileTest, EncipheredFilesAreCreatedPrivate) {
  TempDir dir;
  {
    TFile file;
    file.Open(dir.Path("settings.kvd").c_str(), "w+b");
  }
  EXPECT_EQ(testfiles::FileMode(dir.Path("settings.kvd")), 0600u);

  // An older copy that others could read is narrowed when it is written again.
  testfiles::WriteBytes(dir.Path("old.kvd"), {1, 2, 3});
  ::chmod(dir.Path("old.kvd").c_str(), 0644);
  {
    TFile file;
    file.Open(dir.Path("old.kvd").c_str(), "wb");
  }
  EXPECT_EQ(testfiles::FileMode(dir.Path("old.kvd")), 0600u);

  // A plain file that holds secrets asks for the mode.
  {
    TFile file;
    file.DisableEncryption();
    file.SetCreateMode(0600);
    file.Open(dir.Path("jelm.dat").c_str(), "w");
  }
  EXPECT_EQ(testfiles::FileMode(dir.Path("jelm.dat")), 0600u);
}

TEST(TFileTest, OpenFailureNamesTheFile) {
  TempDir dir;
  const std::string path = dir.Path("missing");
  TFile file;
  try {
    file.Open(path.c_str(), "rb");
    FAIL() << "no exception";
  } catch (const TException& e) {
    EXPECT_EQ(e.GetText(), TString::Formatted("Cant open file %s", path.c_str()));
    EXPECT_EQ(e.GetFile(), "TFile");
  }
}

// A file opened for reading only is read through a window of its bytes; one opened for
// update goes through the C stream. The same random walk of reads, seeks and text reads over
// both must give the same bytes, counts, positions and end-of-file answers.
TEST(TFileTest, ReadOnlyFilesReadAsTheStreamDoes) {
  TempDir dir;
  const std::string path = dir.Path("walk");
  std::vector<std::uint8_t> bytes(200003);
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  // Bytes with a line end now and then, for the text reads.
  for (std::uint8_t& b : bytes) b = next(40) == 0 ? '\n' : static_cast<std::uint8_t>(next(256));
  testfiles::WriteBytes(path, bytes);
  for (const bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "enciphered" : "plain");
    TFile windowed;
    TFile stream;
    if (!encrypted) {
      windowed.DisableEncryption();
      stream.DisableEncryption();
    }
    windowed.Open(path.c_str(), "rb");
    stream.Open(path.c_str(), "r+b");
    for (int step = 0; step < 3000; ++step) {
      const std::uint32_t op = next(7);
      SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
      if (op == 0) {
        const std::int64_t to = next(static_cast<std::uint32_t>(bytes.size() + 100));
        EXPECT_EQ(windowed.Seek(to, SEEK_SET), stream.Seek(to, SEEK_SET));
      } else if (op == 1) {
        const std::int64_t by = static_cast<std::int64_t>(next(2000));
        EXPECT_EQ(windowed.Seek(by, SEEK_CUR), stream.Seek(by, SEEK_CUR));
      } else if (op == 2 && next(4) == 0) {
        const std::int64_t back = -static_cast<std::int64_t>(next(70000));
        EXPECT_EQ(windowed.Seek(back, SEEK_END), stream.Seek(back, SEEK_END));
      } else if (op == 3) {
        TString a;
        TString b;
        EXPECT_EQ(windowed.ReadLine(&a), stream.ReadLine(&b));
        EXPECT_EQ(a, b);
      } else {
        // Mostly small reads, sometimes one longer than the window.
        const std::uint32_t size = next(10) == 0 ? 1 + next(140000) : 1 + next(60);
        std::vector<std::uint8_t> a(size, 0xEE);
        std::vector<std::uint8_t> b(size, 0xEE);
        EXPECT_EQ(windowed.Read(a.data(), size), stream.Read(b.data(), size));
        ASSERT_EQ(a, b);
      }
      ASSERT_EQ(windowed.Tell(), stream.Tell());
      ASSERT_EQ(windowed.IsEOF(), stream.IsEOF());
    }
    // A seek before the start fails, also while the position is unknown after a text read.
    for (TFile* file : {&windowed, &stream}) {
      TString line;
      file->Seek(0, SEEK_SET);
      file->ReadLine(&line);
      EXPECT_THROW(file->Seek(-1, SEEK_SET), TException);
    }
  }
}

TEST(TFileTest, LoadedFilesReadAsTheStreamDoes) {
  TempDir dir;
  const std::string path = dir.Path("whole");
  // Longer than one slice of the parallel cipher and not whole blocks.
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 5);
  std::uint32_t seed = 54321;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(next(256));
  testfiles::WriteBytes(path, bytes);
  for (const bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "enciphered" : "plain");
    TFile loaded;
    TFile stream;
    if (!encrypted) {
      loaded.DisableEncryption();
      stream.DisableEncryption();
    }
    loaded.LoadWhole(path.c_str());
    stream.Open(path.c_str(), "r+b");
    ASSERT_EQ(bytes.size(), loaded.GetLoadedBytes().size());
    for (int step = 0; step < 3000; ++step) {
      const std::uint32_t op = next(6);
      SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
      if (op == 0) {
        // Off block boundaries too, and past the end.
        const std::int64_t to = next(static_cast<std::uint32_t>(bytes.size() + 100));
        EXPECT_EQ(loaded.Seek(to, SEEK_SET), stream.Seek(to, SEEK_SET));
      } else if (op == 1) {
        const std::int64_t by = static_cast<std::int64_t>(next(2000));
        EXPECT_EQ(loaded.Seek(by, SEEK_CUR), stream.Seek(by, SEEK_CUR));
      } else if (op == 2) {
        const std::int64_t back = -static_cast<std::int64_t>(next(70));
        EXPECT_EQ(loaded.Seek(back, SEEK_END), stream.Seek(back, SEEK_END));
      } else {
        const std::uint32_t size = next(10) == 0 ? 1 + next(140000) : 1 + next(60);
        std::vector<std::uint8_t> a(size, 0xEE);
        std::vector<std::uint8_t> b(size, 0xEE);
        EXPECT_EQ(loaded.Read(a.data(), size), stream.Read(b.data(), size));
        ASSERT_EQ(a, b);
      }
      ASSERT_EQ(loaded.Tell(), stream.Tell());
      ASSERT_EQ(loaded.IsEOF(), stream.IsEOF());
      ASSERT_EQ(loaded.GetLength(), stream.GetLength());
    }
    TString line;
    EXPECT_THROW(loaded.ReadLine(&line), TException);
    EXPECT_THROW(loaded.Seek(-1, SEEK_SET), TException);
  }
  TFile missing;
  EXPECT_THROW(missing.LoadWhole(dir.Path("missing").c_str()), TException);
}

// A file written in memory holds the bytes the same calls write to a disk, enciphered or not,
// and each write is cleared with the file system as on disk.
TEST(TFileTest, FilesWrittenInMemoryHoldTheBytesOfTheDisk) {
  TempDir dir;
  for (const bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "enciphered" : "plain");
    TFailingFileSystem diskSystem;
    TFailingFileSystem memorySystem;
    TFile disk(TFileKey(), diskSystem);
    TFile memory(TFileKey(), memorySystem);
    if (!encrypted) {
      disk.DisableEncryption();
      memory.DisableEncryption();
    }
    disk.Open(dir.Path("disk").c_str(), "w+b");
    memory.OpenInMemory(dir.Path("memory").c_str());
    std::uint32_t seed = 777;
    const auto next = [&seed](std::uint32_t bound) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % bound;
    };
    std::vector<std::int64_t> starts;
    // Past one piece of the memory file, with a few writes over earlier ones.
    while (disk.Tell() < 5 * 1024 * 1024) {
      if (next(50) == 0 && !starts.empty()) {
        const std::int64_t back = starts[next(static_cast<std::uint32_t>(starts.size()))];
        disk.Seek(back, SEEK_SET);
        memory.Seek(back, SEEK_SET);
      } else if (!encrypted && next(50) == 0) {
        // A gap reads as zeros; enciphered, the disk's gap would be raw zeros among ciphered
        // blocks, which no reader expects, so only plain files have one here.
        const std::int64_t past = disk.Tell() + 1 + next(3000);
        disk.Seek(past, SEEK_SET);
        memory.Seek(past, SEEK_SET);
      }
      const std::uint32_t size = next(20) == 0 ? 1 + next(200000) : 1 + next(30);
      std::vector<std::uint8_t> data(size);
      for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(next(256));
      starts.push_back(disk.Tell());
      disk.Write(data.data(), size);
      memory.Write(data.data(), size);
      ASSERT_EQ(disk.Tell(), memory.Tell());
      disk.SeekToEnd();
      memory.SeekToEnd();
      ASSERT_EQ(disk.GetLength(), memory.GetLength());
    }
    disk.Close();
    EXPECT_EQ(diskSystem.GetWriteCount(), memorySystem.GetWriteCount());
    const TFile::TImage image = memory.TakeImage();
    std::vector<std::uint8_t> joined;
    for (std::size_t i = 0; i < image.GetPieceCount(); ++i) {
      const std::span<const std::uint8_t> piece = image.GetPiece(i);
      joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(image.GetSize(), joined.size());
    EXPECT_TRUE(testfiles::ReadBytes(dir.Path("disk")) == joined);
    EXPECT_EQ(-1, ::access(dir.Path("memory").c_str(), F_OK));
  }
}

TEST(TFileTest, AFileInMemoryRefusesTextAndUnalignedEncipheredWrites) {
  TFailingFileSystem fileSystem;
  TFile file(TFileKey(), fileSystem);
  file.OpenInMemory("memory");
  const std::uint32_t value = 1;
  file.WriteLong(&value);
  EXPECT_THROW(file.WriteText("text"), TException);
  file.Seek(3, SEEK_SET);
  EXPECT_THROW(file.WriteLong(&value), TException);
  // A refused write of the file system fails the memory write too.
  fileSystem.ResetCounts();
  fileSystem.failWrite = 1;
  file.Seek(0, SEEK_END);
  EXPECT_THROW(file.WriteLong(&value), TException);
  EXPECT_EQ(8, file.GetLength());
}

TEST(TFileTest, ReadLineStripsLineEndsAndSplitsLongLines) {
  TempDir dir;
  const std::string longLine(5000, 'x');
  {
    TFile file;
    file.DisableEncryption();
    file.Open(dir.Path("text").c_str(), "wb");
    EXPECT_TRUE(file.WriteText("first\r\nsecond\n"));
    file.WriteText(longLine.c_str());
    file.WriteText("\nlast");
  }
  TFile file;
  file.DisableEncryption();
  file.Open(dir.Path("text").c_str(), "rb");
  std::vector<std::string> lines;
  TString line;
  while (file.ReadLine(&line)) lines.emplace_back(line.CStr());
  EXPECT_THAT(lines, testing::ElementsAre("first", "second", std::string(4095, 'x'),
                                          std::string(905, 'x'), "last"));
}

TEST(TFileTest, StaticHelpers) {
  TempDir dir;
  EXPECT_FALSE(TFile::Exists(dir.Path("a").c_str()));
  TPtrArray<TString> list;
  ASSERT_TRUE(TFile::FindFiles(dir.Root().c_str(), "*", &list));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0), TString((dir.Root() + "/.").c_str()));
  EXPECT_EQ(list.GetAt(1), TString((dir.Root() + "/..").c_str()));

  testfiles::WriteBytes(dir.Path("a"), {1, 2, 3});
  testfiles::WriteBytes(dir.Path("b"), {4});
  EXPECT_TRUE(TFile::Exists(dir.Path("a").c_str()));
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  TFile::GetSizeAndTime(dir.Path("a").c_str(), &size, &modified);
  EXPECT_EQ(size, 3u);
  EXPECT_GT(modified, 1700000000);
  EXPECT_THROW(TFile::GetSizeAndTime(dir.Path("none").c_str(), &size, &modified), TException);

  // Rename refuses to replace, like the call it stands in for; TryRename replaces.
  TFile file;
  EXPECT_THROW(file.Rename(dir.Path("a").c_str(), dir.Path("b").c_str()), TException);
  file.Rename(dir.Path("a").c_str(), dir.Path("c").c_str());
  EXPECT_TRUE(TFile::TryRename(dir.Path("c").c_str(), dir.Path("b").c_str()));
  EXPECT_EQ(testfiles::ReadBytes(dir.Path("b")), (std::vector<std::uint8_t>{1, 2, 3}));
  file.Remove(dir.Path("b").c_str());
  EXPECT_THROW(file.Remove(dir.Path("b").c_str()), TException);
  EXPECT_FALSE(TFile::TryRemove(dir.Path("b").c_str()));

  EXPECT_TRUE(TFile::MakeDirectory(dir.Path("sub").c_str()));
  EXPECT_TRUE(TFile::MakeDirectory(dir.Path("sub").c_str()));
  testfiles::WriteBytes(dir.Path("sub/x.txt"), {1});
  testfiles::WriteBytes(dir.Path("sub/y"), {1});
  list.DeleteData();
  EXPECT_TRUE(TFile::FindFiles(dir.Path("sub").c_str(), "*.txt", &list));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_FALSE(TFile::FindFiles(dir.Path("sub").c_str(), "*.png", &list));

  ::chmod(dir.Path("sub/y").c_str(), 0644);
  EXPECT_TRUE(TFile::ChangeMode(dir.Path("sub/y").c_str(), S_IRUSR));
  EXPECT_EQ(testfiles::FileMode(dir.Path("sub/y")), 0444u);
  EXPECT_TRUE(TFile::ChangeMode(dir.Path("sub/y").c_str(), S_IRUSR | S_IWUSR));
  EXPECT_EQ(testfiles::FileMode(dir.Path("sub/y")), 0644u);
}

TEST(TFileTest, FindFilesFoldsCaseOnlyWhenAsked) {
  TempDir dir;
  for (const char* name : {"IF-MIB.MIB", "a.mib", "b.Mib", "c.txt"}) {
    testfiles::WriteBytes(dir.Path(name), {1});
  }
  static const struct {
    bool ignoreCase;
    std::vector<std::string> names;
  } kCases[] = {
      {false, {"a.mib"}},
      {true, {"IF-MIB.MIB", "a.mib", "b.Mib"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ignoreCase);
    TPtrArray<TString> list;
    EXPECT_TRUE(TFile::FindFiles(dir.Root().c_str(), "*.mib", &list, c.ignoreCase));
    std::vector<std::string> found;
    for (const TString& path : list) found.push_back(path.Str());
    std::vector<std::string> expected;
    for (const std::string& name : c.names) expected.push_back(dir.Root() + "/" + name);
    EXPECT_EQ(found, expected);
  }
}

TEST(TFileTest, CloseTwiceAndUnopenedFileThrowNothingButReadsFail) {
  TempDir dir;
  TFile file;
  file.Open(dir.Path("x").c_str(), "wb");
  file.Close();
  file.Close();
  EXPECT_EQ(file.GetHandle(), nullptr);
  std::uint32_t value = 0;
  EXPECT_THROW(file.ReadLong(&value), TException);
  EXPECT_THROW(file.WriteLong(&value), TException);
  EXPECT_THROW(file.Seek(0, 0), TException);
}

// Our Blowfish must be the standard one: openssl deciphers what we wrote and we read what it
// enciphered, under the built-in key and under another installation key.
TEST(TFileTest, CipherMatchesOpensslBlowfishEcb) {
  TempDir dir;
  TFileKey other;
  ASSERT_TRUE(TFileKey::Parse("0123456789abcdeffedcba9876543210", &other));
  static const struct {
    const char* what;
    const char* keyHex;
  } kCases[] = {{"built-in key", kBuiltInKeyHex},
                {"installation key", "0123456789abcdeffedcba9876543210"}};
  std::vector<std::uint8_t> plain(64);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 11);

  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TFileKey key;
    ASSERT_TRUE(TFileKey::Parse(c.keyHex, &key));
    {
      TFile file(key);
      file.Open(dir.Path("ours.enc").c_str(), "wb");
      file.Write(plain.data(), static_cast<std::uint32_t>(plain.size()));
    }
    const std::vector<std::string> decipher = {"openssl", "enc",       "-d",     "-bf-ecb",
                                               "-nopad",  "-K",        c.keyHex, "-provider",
                                               "legacy",  "-provider", "default"};
    ASSERT_EQ(testfiles::Run(decipher, dir.Path("ours.enc"), dir.Path("theirs.plain")), 0);
    EXPECT_EQ(testfiles::ReadBytes(dir.Path("theirs.plain")), plain);

    testfiles::WriteBytes(dir.Path("plain"), plain);
    std::vector<std::string> encipher = decipher;
    encipher[2] = "-e";
    ASSERT_EQ(testfiles::Run(encipher, dir.Path("plain"), dir.Path("theirs.enc")), 0);
    TFile file(key);
    file.Open(dir.Path("theirs.enc").c_str(), "rb");
    std::vector<std::uint8_t> got(plain.size());
    EXPECT_EQ(file.Read(got.data(), static_cast<std::uint32_t>(got.size())), plain.size());
    EXPECT_EQ(got, plain);
  }
}

// The real file system, counting the calls that move bytes.
class TCountingFileSystem : public platform::FileSystem {
 public:
  platform::Error Read(platform::File& file, void* buffer, std::size_t size,
                       std::size_t& got) override {
    ++reads;
    return FileSystem::Read(file, buffer, size, got);
  }
  platform::Error ReadAt(platform::File& file, void* buffer, std::size_t size,
                         std::int64_t offset, std::size_t& got) override {
    ++reads;
    return FileSystem::ReadAt(file, buffer, size, offset, got);
  }
  platform::Error Write(platform::File& file, const void* data, std::size_t size) override {
    ++writes;
    written += size;
    return FileSystem::Write(file, data, size);
  }
  int reads = 0;
  int writes = 0;
  std::size_t written = 0;
};

TEST(TFileTest, EveryByteMovesThroughTheFileSystem) {
  TempDir dir;
  static const struct {
    const char* what;
    bool encrypted;
    const char* readMode;
  } kCases[] = {
      {"enciphered, read only", true, "rb"},
      {"enciphered, update", true, "r+b"},
      {"plain, read only", false, "rb"},
      {"plain, update", false, "r+b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("counted");
    TCountingFileSystem fileSystem;
    {
      TFile file(TFileKey::BuiltIn(), fileSystem);
      if (!c.encrypted) file.DisableEncryption();
      file.Open(path.c_str(), "wb");
      for (std::uint32_t i = 0; i < 20000; ++i) file.WriteLong(&i);
      file.WriteString("last");
      file.Close();
    }
    // Buffered: far fewer system writes than values, and every byte on disk went through it.
    EXPECT_GT(fileSystem.writes, 0);
    EXPECT_LT(fileSystem.writes, 100);
    EXPECT_EQ(fileSystem.written, testfiles::ReadBytes(path).size());

    TFile file(TFileKey::BuiltIn(), fileSystem);
    if (!c.encrypted) file.DisableEncryption();
    file.Open(path.c_str(), c.readMode);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < 20000; ++i) {
      file.ReadLong(&value);
      ASSERT_EQ(i, value);
    }
    TString text;
    file.ReadString(&text);
    EXPECT_EQ("last", text.Str());
    EXPECT_GT(fileSystem.reads, 0);
    EXPECT_LT(fileSystem.reads, 100);
  }
}

TEST(TFileTest, AFailingFileSystemFailsTheNthWriteAndTheCallerGetsItsText) {
  TempDir dir;
  static const struct {
    const char* what;
    bool encrypted;
    int failAt;
  } kCases[] = {
      {"enciphered, first write", true, 1},
      {"enciphered, fifth write", true, 5},
      {"enciphered, a write past the first buffer", true, 20000},
      {"plain, first write", false, 1},
      {"plain, seventh write", false, 7},
      {"plain, a write past the first buffer", false, 20000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("failing");
    TFailingFileSystem fileSystem;
    fileSystem.failWrite = c.failAt;
    TFile file(TFileKey::BuiltIn(), fileSystem);
    if (!c.encrypted) file.DisableEncryption();
    file.Open(path.c_str(), "wb");
    std::uint32_t written = 0;
    TString error;
    try {
      for (; written < 30000; ++written) file.WriteLong(&written);
    } catch (const TException& e) {
      error = e.GetText();
    }
    // The values before the refused one are written; the refused one is the n-th.
    EXPECT_EQ(static_cast<std::uint32_t>(c.failAt - 1), written);
    EXPECT_EQ("write " + path + ": No space left on device", error.Str());
    EXPECT_EQ(c.failAt, fileSystem.GetWriteCount());
    file.Close();
    const std::size_t block = c.encrypted ? 8 : 4;
    EXPECT_EQ(written * block, testfiles::ReadBytes(path).size());
  }
}

TEST(TFileTest, AFailingFileSystemFailsATextWriteToo) {
  TempDir dir;
  TFailingFileSystem fileSystem;
  fileSystem.failWrite = 2;
  TFile file(TFileKey::BuiltIn(), fileSystem);
  file.DisableEncryption();
  file.Open(dir.Path("text").c_str(), "wb");
  EXPECT_TRUE(file.WriteText("first\r\n"));
  try {
    file.WriteText("second\r\n");
    ADD_FAILURE() << "the second write went through";
  } catch (const TException& e) {
    EXPECT_EQ("write " + dir.Path("text") + ": No space left on device", e.GetText().Str());
  }
  file.Close();
  EXPECT_EQ(testfiles::ReadBytes(dir.Path("text")),
            (std::vector<std::uint8_t>{'f', 'i', 'r', 's', 't', '\r', '\n'}));
}

}  // namespace
}  // namespace ov
