#include "foundation/TDataFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "foundation/TException.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

// The names of the tree from the cursor's level down, "name{children}" for sub-directories,
// entries separated by ",".
std::string Walk(TDataFile& file, int depth = 0) {
  std::string out;
  for (TString name = file.GetNext(); name != ""; name = file.GetNext()) {
    if (!out.empty()) out += ",";
    out += name.CStr();
    if (depth < 40 && file.GetSubDir()) {
      out += "{" + Walk(file, depth + 1) + "}";
      EXPECT_TRUE(file.GetParent());
    }
  }
  return out;
}

std::string WalkFile(const std::string& path, std::uint32_t* version = nullptr) {
  TDataFile file;
  file.Open(path.c_str());
  if (version != nullptr) *version = file.GetVersion();
  return Walk(file);
}

TString ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const TException& e) {
    return e.GetText();
  }
  return "(no exception)";
}

// The tree of the hand-written fixtures nested_v1 and nested_v2.
void WriteNested(const std::string& path, std::uint32_t version) {
  TDataFile file;
  file.Create(path.c_str(), version);
  const std::uint32_t seven = 7;
  file.BeginEntry("A");
  file.GetFile()->WriteLong(&seven);
  file.EndEntry(0, 0);
  file.BeginSubDir();
  file.BeginEntry("B");
  file.GetFile()->WriteString("hi");
  file.EndEntry(0, 0);
  file.EndSubDir();
  file.BeginEntry("C");
  file.EndEntry(3, 4);
  file.Close();
}

// Enciphers a plain layout under the built-in key, as the writer would.
void WriteEnciphered(const std::string& path, const std::vector<std::uint8_t>& plain) {
  TFile file;
  file.Open(path.c_str(), "wb");
  file.Write(plain.data(), static_cast<std::uint32_t>(plain.size()));
}

std::vector<std::uint8_t> ReadDeciphered(const std::string& path) {
  std::vector<std::uint8_t> bytes = testfiles::ReadBytes(path);
  TFile file;
  file.Open(path.c_str(), "rb");
  file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

void PutU32(std::vector<std::uint8_t>* bytes, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(TDataFileTest, EmptyFileIsOneRootRecord) {
  TempDir dir;
  {
    TDataFile file;
    file.Create(dir.Path("empty").c_str());
    file.Close();
  }
  EXPECT_EQ(testfiles::ReadBytes(dir.Path("empty")).size(), 48u);
  EXPECT_EQ(testfiles::ReadBytes(dir.Path("empty")), testfiles::ReadBytes("testdata/empty_v2.dat"));
  TDataFile file;
  file.Open(dir.Path("empty").c_str());
  EXPECT_EQ(file.GetNext(), "QBX DATAFILE2.0");
  EXPECT_EQ(file.GetNext(), "");
  EXPECT_EQ(file.GetNext(), "");
}

TEST(TDataFileTest, WrittenFilesEqualTheHandWrittenFixtures) {
  TempDir dir;
  static const struct {
    std::uint32_t version;
    const char* fixture;
  } kCases[] = {{2, "testdata/nested_v2.dat"}, {1, "testdata/nested_v1.dat"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    WriteNested(dir.Path("out"), c.version);
    EXPECT_EQ(testfiles::ReadBytes(dir.Path("out")), testfiles::ReadBytes(c.fixture));
    EXPECT_EQ(testfiles::FileMode(dir.Path("out")), 0600u);
  }
}

// A file made in memory has the bytes of the same file written to a disk, also where a writer
// left entries out of the tree (a second sub-directory, one under the magic entry).
TEST(TDataFileTest, FilesMadeInMemoryHoldTheBytesWrittenToADisk) {
  static const struct {
    const char* name;
    std::function<void(TDataFile&)> write;
    const char* walk;
  } kCases[] = {
      {"nested",
       [](TDataFile& f) {
         f.BeginEntry("A");
         f.EndEntry(1, 2);
         f.BeginSubDir();
         f.BeginEntry("B");
         f.GetFile()->WriteString("text");
         f.EndEntry(0, 0);
         f.BeginSubDir();
         f.BeginEntry("C");
         f.EndEntry(0, 0);
         f.EndSubDir();
         f.EndSubDir();
         f.BeginEntry("D");
         f.EndEntry(0, 0);
       },
       "QBX DATAFILE2.0,A{B{C}},D"},
      {"second sub-directory",
       [](TDataFile& f) {
         f.BeginEntry("A");
         f.EndEntry(0, 0);
         f.BeginSubDir();
         f.BeginEntry("B");
         f.EndEntry(0, 0);
         f.EndSubDir();
         f.BeginSubDir();
         f.BeginEntry("E");
         f.EndEntry(0, 0);
         f.EndSubDir();
         f.BeginEntry("F");
         f.EndEntry(0, 0);
       },
       "QBX DATAFILE2.0,A{E},F"},
      {"sub-directory of the magic entry",
       [](TDataFile& f) {
         f.BeginSubDir();
         f.BeginEntry("X");
         f.EndEntry(0, 0);
         f.EndSubDir();
         f.BeginEntry("A");
         f.EndEntry(0, 0);
       },
       "QBX DATAFILE2.0,A"},
      {"many entries",
       [](TDataFile& f) {
         // More than one chunk of records, each with a block of data.
         for (std::uint32_t i = 0; i < 40000; ++i) {
           f.BeginEntry("N");
           f.EndEntry(0, 0);
           f.BeginSubDir();
           f.BeginEntry("V");
           f.GetFile()->WriteLong(&i);
           f.EndEntry(i, 0);
           f.EndSubDir();
         }
       },
       nullptr},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path("disk.kvd");
    TDataFile disk;
    disk.Create(path.c_str(), 2);
    c.write(disk);
    disk.Close();
    const std::vector<std::uint8_t> written = testfiles::ReadBytes(path);
    // Room made beforehand (data bytes, entries), none, too little, about right or far too
    // much, never shows in the bytes.
    static const struct {
      std::uint64_t dataBytes;
      std::uint64_t entries;
    } kRooms[] = {{0, 0}, {8, 3}, {100000, 50000}, {20000000, 300000}};
    for (const auto& room : kRooms) {
      SCOPED_TRACE(room.entries);
      TDataFile memory;
      memory.CreateInMemory(dir.Path("memory.kvd").c_str(), 2);
      memory.Reserve(room.dataBytes, room.entries);
      c.write(memory);
      // Room made again once entries are written touches none of them.
      memory.Reserve(room.dataBytes * 2, room.entries * 2);
      const TFile::TImage image = memory.CloseToImage();
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i < image.GetPieceCount(); ++i) {
        bytes.insert(bytes.end(), image.GetPiece(i).begin(), image.GetPiece(i).end());
      }
      EXPECT_TRUE(written == bytes);
    }
    if (c.walk != nullptr) {
      EXPECT_EQ(c.walk, WalkFile(path));
    }
  }
  TDataFile onDisk;
  onDisk.Create(dir.Path("other.kvd").c_str(), 2);
  EXPECT_EQ("Datafile not in memory in CloseToImage()",
            ExceptionText([&] { onDisk.CloseToImage(); }));
}

TEST(TDataFileTest, FixturesReadBackExactly) {
  // Version 2 skips the "DIRECTORYHEADER" entry of a sub-directory; version 1 returns it.
  static const struct {
    const char* fixture;
    std::uint32_t version;
    const char* magic;
    std::uint32_t lengthA;
    std::uint32_t userB;
  } kCases[] = {{"testdata/nested_v2.dat", 2, "QBX DATAFILE2.0", 8, 4},
                {"testdata/nested_v1.dat", 1, "QBX DATAFILE1.0", 24, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TDataFile file;
    file.Open(c.fixture);
    EXPECT_EQ(file.GetVersion(), c.version);
    EXPECT_EQ(file.GetNext(), c.magic);
    EXPECT_EQ(file.GetNext(), "A");
    EXPECT_EQ(file.GetDataLength(), c.lengthA);
    std::uint32_t value = 0;
    file.GetFile()->ReadLong(&value);
    EXPECT_EQ(value, 7u);
    ASSERT_TRUE(file.GetSubDir());
    if (c.version == 1) {
      EXPECT_EQ(file.GetNext(), "DIRECTORYHEADER");
    }
    EXPECT_EQ(file.GetNext(), "B");
    TString text;
    file.GetFile()->ReadString(&text);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(file.GetNext(), "");
    EXPECT_TRUE(file.GetParent());
    EXPECT_EQ(file.GetNext(), "C");
    EXPECT_EQ(file.GetUserA(), 3u);
    EXPECT_EQ(file.GetUserB(), c.userB);
    EXPECT_FALSE(file.GetSubDir());
    EXPECT_EQ(file.GetNext(), "");
    EXPECT_FALSE(file.GetParent());
  }
}

TEST(TDataFileTest, RewindWalksTheFileAgainFromTheStart) {
  for (const char* fixture : {"testdata/nested_v2.dat", "testdata/nested_v1.dat"}) {
    SCOPED_TRACE(fixture);
    TDataFile file;
    file.Open(fixture);
    const std::string first = Walk(file);
    // Rewound from the end of the walk, and from inside a sub-directory with its data read.
    file.Rewind();
    EXPECT_EQ(Walk(file), first);
    file.Rewind();
    EXPECT_EQ(file.GetNext(), file.GetVersion() == 2 ? "QBX DATAFILE2.0" : "QBX DATAFILE1.0");
    EXPECT_EQ(file.GetNext(), "A");
    ASSERT_TRUE(file.GetSubDir());
    if (file.GetVersion() == 1) {
      EXPECT_EQ(file.GetNext(), "DIRECTORYHEADER");
    }
    EXPECT_EQ(file.GetNext(), "B");
    TString text;
    file.GetFile()->ReadString(&text);
    file.Rewind();
    EXPECT_EQ(Walk(file), first);
    file.Rewind();
    file.GetNext();
    EXPECT_EQ(file.GetNext(), "A");
    std::uint32_t value = 0;
    file.GetFile()->ReadLong(&value);
    EXPECT_EQ(value, 7u);
  }
  TDataFile closed;
  EXPECT_EQ(ExceptionText([&] { closed.Rewind(); }), "Datafile not in read-mode in Rewind()");
}

TEST(TDataFileTest, EntryNamesOfOneToFifteenCharacters) {
  TempDir dir;
  TDataFile file;
  file.Create(dir.Path("names").c_str());
  // A name as the caller's constant and as a string object are the same name.
  file.BeginEntry("ABCDEFGHIJKLMNO");
  file.EndEntry(0, 0);
  file.BeginEntry(TString("PQRSTUVWXYZ1234"));
  file.EndEntry(0, 0);
  for (const char* name : {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
    const std::string expected =
        std::string("Invalid entry name: ") + name + " in TDataFile::BeginEntry";
    EXPECT_EQ(ExceptionText([&] { file.BeginEntry(name); }), expected.c_str());
    EXPECT_EQ(ExceptionText([&] { file.BeginEntry(TString(name)); }), expected.c_str());
  }
  EXPECT_EQ(ExceptionText([&] { file.BeginEntry(""); }),
            "Empty node name not allowed in BeginEntry()");
  EXPECT_EQ(ExceptionText([&] { file.BeginEntry(TString()); }),
            "Empty node name not allowed in BeginEntry()");
  file.Close();
  EXPECT_EQ(WalkFile(dir.Path("names")), "QBX DATAFILE2.0,ABCDEFGHIJKLMNO,PQRSTUVWXYZ1234");
}

TEST(TDataFileTest, DataLengthsCountWholeBlocks) {
  TempDir dir;
  {
    TDataFile file;
    file.Create(dir.Path("len").c_str());
    const std::uint32_t value = 1;
    file.BeginEntry("LONG");
    file.GetFile()->WriteLong(&value);
    file.EndEntry(0, 0);
    file.BeginEntry("TEXT");
    file.GetFile()->WriteString("abc");
    file.EndEntry(0, 0);
    file.Close();
  }
  TDataFile file;
  file.Open(dir.Path("len").c_str());
  file.GetNext();
  EXPECT_EQ(file.GetNext(), "LONG");
  EXPECT_EQ(file.GetDataLength(), 8u);
  EXPECT_EQ(file.GetNext(), "TEXT");
  EXPECT_EQ(file.GetDataLength(), 16u);
}

TEST(TDataFileTest, UnkeyedDataAfterBeginSubDirReadsAtTheOwningEntry) {
  TempDir dir;
  {
    TDataFile file;
    file.Create(dir.Path("p").c_str());
    file.BeginEntry("P");
    file.EndEntry(7, 9);
    file.BeginSubDir();
    file.GetFile()->WriteString("TPingPlugin");
    file.BeginEntry("K");
    file.EndEntry(0, 0);
    file.EndSubDir();
    file.Close();
  }
  TDataFile file;
  file.Open(dir.Path("p").c_str());
  file.GetNext();
  EXPECT_EQ(file.GetNext(), "P");
  EXPECT_EQ(file.GetDataLength(), 0u);
  EXPECT_EQ(file.GetUserA(), 7u);
  EXPECT_EQ(file.GetUserB(), 9u);
  TString className;
  file.GetFile()->ReadString(&className);
  EXPECT_EQ(className, "TPingPlugin");
  ASSERT_TRUE(file.GetSubDir());
  EXPECT_EQ(file.GetDataLength(), 0u);
  EXPECT_EQ(file.GetUserA(), 0u);
  EXPECT_EQ(file.GetUserB(), 0u);
  EXPECT_EQ(file.GetFile()->Tell(), 0);
  EXPECT_EQ(file.GetNext(), "K");
}

TEST(TDataFileTest, NestedDirectoriesAndSettingsBlocksRoundTrip) {
  TempDir dir;
  for (std::uint32_t version : {2u, 1u}) {
    SCOPED_TRACE(version);
    const std::string path = dir.Path("settings.kvd");
    {
      TDataFile file;
      file.Create(path.c_str(), version);
      for (int object = 0; object < 3; ++object) {
        file.BeginEntry("OBJECT");
        file.EndEntry(0, 0);
        file.BeginSubDir();
        file.BeginEntry("OBJECT_NAME");
        file.GetFile()->WriteString(TString::Formatted("host%d", object));
        file.EndEntry(0, 0);
        file.BeginEntry("AGENT");
        file.EndEntry(0, 0);
        file.BeginSubDir();
        const std::uint16_t port = static_cast<std::uint16_t>(8000 + object);
        file.BeginEntry("PORT");
        file.GetFile()->WriteShort(&port);
        file.EndEntry(0, 0);
        file.EndSubDir();
        file.EndSubDir();
      }
      // Deep nesting: 31 more levels below one entry.
      file.BeginEntry("DEEP");
      file.EndEntry(0, 0);
      for (int level = 0; level < 31; ++level) {
        file.BeginSubDir();
        file.BeginEntry("L");
        file.EndEntry(0, 0);
      }
      for (int level = 0; level < 31; ++level) file.EndSubDir();
      file.Close();
    }
    std::string deep = "DEEP";
    std::string tail;
    const std::string header = version == 1 ? "DIRECTORYHEADER," : "";
    for (int level = 0; level < 31; ++level) {
      deep += "{" + header + "L";
      tail += "}";
    }
    const std::string object = "OBJECT{" + header + "OBJECT_NAME,AGENT{" + header + "PORT}}";
    EXPECT_EQ(WalkFile(path), std::string(version == 2 ? "QBX DATAFILE2.0," : "QBX DATAFILE1.0,") +
                                  object + "," + object + "," + object + "," + deep + tail);

    // The typed values of the second object.
    TDataFile file;
    file.Open(path.c_str());
    file.GetNext();
    file.GetNext();
    file.GetNext();
    ASSERT_TRUE(file.GetSubDir());
    TString name;
    while ((name = file.GetNext()) != "" && name != "OBJECT_NAME") {
    }
    TString text;
    file.GetFile()->ReadString(&text);
    EXPECT_EQ(text, "host1");
    while ((name = file.GetNext()) != "" && name != "AGENT") {
    }
    ASSERT_TRUE(file.GetSubDir());
    while ((name = file.GetNext()) != "" && name != "PORT") {
    }
    std::uint16_t port = 0;
    file.GetFile()->ReadShort(&port);
    EXPECT_EQ(port, 8001);
  }
}

TEST(TDataFileTest, WrongModesAndLevelsThrowTheirTexts) {
  TempDir dir;
  TDataFile closed;
  static const struct {
    const char* text;
    std::function<void(TDataFile&)> action;
  } kClosed[] = {
      {"Datafile not in read-mode in GetNext()", [](TDataFile& f) { f.GetNext(); }},
      {"Datafile not in read-mode in GetSubDir()", [](TDataFile& f) { f.GetSubDir(); }},
      {"Datafile not in read-mode in GetParent()", [](TDataFile& f) { f.GetParent(); }},
      {"Datafile not in write-mode in BeginEntry()", [](TDataFile& f) { f.BeginEntry("X"); }},
      {"Datafile not in write-mode in EndEntry()", [](TDataFile& f) { f.EndEntry(0, 0); }},
      {"Datafile not in write-mode in BeginSubDir()", [](TDataFile& f) { f.BeginSubDir(); }},
      {"Datafile not in write-mode in EndSubDir()", [](TDataFile& f) { f.EndSubDir(); }},
  };
  for (const auto& c : kClosed) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExceptionText([&] { c.action(closed); }), c.text);
  }
  TDataFile v2;
  v2.Create(dir.Path("v2").c_str());
  EXPECT_EQ(ExceptionText([&] { v2.EndSubDir(); }), "No parent in EndSubDir()");
  EXPECT_EQ(ExceptionText([&] { v2.GetNext(); }), "Datafile not in read-mode in GetNext()");
  TDataFile v1;
  v1.Create(dir.Path("v1").c_str(), 1);
  EXPECT_EQ(ExceptionText([&] { v1.EndSubDir(); }), "Already at the root level in EndSubDir()");
  for (int level = 0; level < 32; ++level) v1.BeginSubDir();
  EXPECT_EQ(ExceptionText([&] { v1.BeginSubDir(); }),
            "Directory tree is too deep in BeginSubDir()");
}

TEST(TDataFileTest, OtherMagicOpensAsVersionTwoOrIsRefused) {
  TempDir dir;
  std::vector<std::uint8_t> plain = ReadDeciphered("testdata/nested_v2.dat");
  std::memcpy(plain.data(), "WYV", 3);
  WriteEnciphered(dir.Path("wyv"), plain);
  std::uint32_t version = 0;
  EXPECT_EQ(WalkFile(dir.Path("wyv"), &version), "WYV DATAFILE2.0,A{B},C");
  EXPECT_EQ(version, 2u);

  std::memcpy(plain.data(), "XYZ DATAFILE2.0", 15);
  WriteEnciphered(dir.Path("xyz"), plain);
  EXPECT_EQ(ExceptionText([&] { WalkFile(dir.Path("xyz")); }),
            TString::Formatted("Not a valid datafile. (%s)", dir.Path("xyz").c_str()));
  // A file with the right bytes but not enciphered is not a data file either.
  testfiles::WriteBytes(dir.Path("plain"), ReadDeciphered("testdata/nested_v2.dat"));
  EXPECT_EQ(ExceptionText([&] { WalkFile(dir.Path("plain")); }),
            TString::Formatted("Not a valid datafile. (%s)", dir.Path("plain").c_str()));
}

TEST(TDataFileTest, UnfinishedFileReadsOnlyTheMagic) {
  TempDir dir;
  {
    TDataFile file;
    file.Create(dir.Path("cut").c_str());
    file.BeginEntry("A");
    file.GetFile()->WriteString("data");
    file.EndEntry(0, 0);
    // destroyed without Close
  }
  EXPECT_EQ(WalkFile(dir.Path("cut")), "QBX DATAFILE2.0");
}

// Damaged record trees: each is refused by Open with the data file's own error.
TEST(TDataFileTest, DamagedRecordTreesAreRefused) {
  TempDir dir;
  const std::vector<std::uint8_t> good = ReadDeciphered("testdata/nested_v2.dat");
  // Records: root 0, A 72, DIRECTORYHEADER 120, B 168, C 216; fields next +24, child +28,
  // dataOffset +32, dataLength +36.
  static const struct {
    const char* what;
    size_t at;
    std::uint32_t value;
  } kCases[] = {
      {"root points outside", 24, 5000},
      {"record overlaps the end", 24, 232},
      {"misaligned record", 24, 73},
      {"sibling loop", 216 + 24, 72},
      {"child points at its owner", 72 + 28, 72},
      {"child points at the root", 72 + 28, 0x0},  // 0 means none: not an error
      {"shared record", 168 + 24, 216},
      {"data outside the file", 168 + 32, 250},
      {"data length too long", 168 + 36, 0xFFFFFFF0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bad = good;
    PutU32(&bad, c.at, c.value);
    WriteEnciphered(dir.Path("bad"), bad);
    if (c.value == 0) {
      EXPECT_EQ(WalkFile(dir.Path("bad")), "QBX DATAFILE2.0,A,C");
      continue;
    }
    EXPECT_EQ(ExceptionText([&] { WalkFile(dir.Path("bad")); }),
              TString::Formatted("Not a valid datafile. (%s)", dir.Path("bad").c_str()));
  }
}

TEST(TDataFileTest, NestingDeeperThanThirtyTwoLevelsIsRefused) {
  TempDir dir;
  // 34 records, each the only child of the one before it.
  std::vector<std::uint8_t> plain(48 * 35, 0);
  std::memcpy(plain.data(), "QBX DATAFILE2.0", 15);
  PutU32(&plain, 24, 48);
  for (int i = 1; i < 35; ++i) {
    plain[48 * i] = 'N';
    if (i < 34) PutU32(&plain, 48 * i + 28, static_cast<std::uint32_t>(48 * (i + 1)));
  }
  WriteEnciphered(dir.Path("deep"), plain);
  EXPECT_EQ(ExceptionText([&] { WalkFile(dir.Path("deep")); }),
            TString::Formatted("Not a valid datafile. (%s)", dir.Path("deep").c_str()));
  PutU32(&plain, 48 * 33 + 28, 0);  // 32 levels below the first entry
  WriteEnciphered(dir.Path("deep"), plain);
  EXPECT_NO_THROW(WalkFile(dir.Path("deep")));
}

// Reads everything a reader of the system could: every entry, and its data as a string.
// Only the data file's own errors may come out.
void ReadAllOrThrow(const std::string& path) {
  TDataFile file;
  file.Open(path.c_str());
  std::function<void(int)> walk = [&](int depth) {
    for (TString name = file.GetNext(); name != ""; name = file.GetNext()) {
      TString text;
      try {
        file.GetFile()->ReadString(&text);
      } catch (const TException&) {
      }
      if (depth < 40 && file.GetSubDir()) {
        walk(depth + 1);
        file.GetParent();
      }
    }
  };
  walk(0);
}

TEST(TDataFileTest, TruncatedAndBitFlippedFilesNeverCrash) {
  TempDir dir;
  for (const char* fixture : {"testdata/nested_v2.dat", "testdata/nested_v1.dat"}) {
    SCOPED_TRACE(fixture);
    const std::vector<std::uint8_t> good = testfiles::ReadBytes(fixture);
    int refused = 0;
    for (size_t cut = 0; cut < good.size(); ++cut) {
      testfiles::WriteBytes(dir.Path("cut"), {good.begin(), good.begin() + static_cast<long>(cut)});
      try {
        ReadAllOrThrow(dir.Path("cut"));
      } catch (const TException&) {
        ++refused;
      }
    }
    EXPECT_GT(refused, 0);
    for (size_t byte = 0; byte < good.size(); ++byte) {
      for (int bit : {0, 7}) {
        std::vector<std::uint8_t> bad = good;
        bad[byte] ^= static_cast<std::uint8_t>(1u << bit);
        testfiles::WriteBytes(dir.Path("flip"), bad);
        try {
          ReadAllOrThrow(dir.Path("flip"));
        } catch (const TException&) {
        }
      }
    }
  }
}

TEST(TDataFileTest, InstallationKeyFilesNeedThatKey) {
  TempDir dir;
  TFileKey key;
  ASSERT_TRUE(TFileKey::Parse("0123456789abcdeffedcba9876543210", &key));
  {
    TDataFile file(key);
    file.Create(dir.Path("k").c_str());
    file.BeginEntry("SECRET");
    file.GetFile()->WriteString("x");
    file.EndEntry(0, 0);
    file.Close();
  }
  TDataFile right(key);
  right.Open(dir.Path("k").c_str());
  EXPECT_EQ(Walk(right), "QBX DATAFILE2.0,SECRET");
  TDataFile builtIn;
  EXPECT_THROW(builtIn.Open(dir.Path("k").c_str()), TException);
}

}  // namespace
}  // namespace ov
