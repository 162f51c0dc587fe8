// The statistics files: the bytes of the data and index files, rotation, index rebuilds and
// the loading of a folder at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "statistics/TStatisticsBytes.h"
#include "testing/TStatisticsTestCore.h"

namespace ov {
namespace {

constexpr uint32_t kT0 = TStatisticsTestCore::kStart;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Two blocks: agent 7's status (T0: 1.0, T0+60: 2.0), then agent 9's type 5 (T0+30: 3.0).
const std::vector<uint8_t> kDataFile = Hex(
    "feffffff fdffffff 02000000 02 07000000  00f15365 0000803f  3cf15365 00000040"
    "feffffff fdffffff 01000000 05 09000000  1ef15365 00004040");
// Two entries (one block each: offsets 0 and 33, last written T0+60 and T0+30), start T0,
// end open, then the MD5 of those bytes as text and its length 47.
const std::vector<uint8_t> kIndexBody = Hex(
    "02000000  02 07000000 01000000 00000000 3cf15365  05 09000000 01000000 21000000 1ef15365"
    "00f15365 ffffffff");
const std::string kIndexDigest = "f7:a4:c1:b6:71:5c:38:8a:ef:f0:cd:7f:24:33:3d:7d";
const std::vector<uint8_t> kIndexFile = Join({kIndexBody, Text(kIndexDigest), Hex("2f000000")});

// Stores the two collections' samples (status unaveraged, type 5 unaveraged too).
void StoreFixtureSamples(TStatisticsTestCore& test) {
  TRefPtr<TStatisticsCollection> status = test.MakeCollection(7, 2, true, true);
  TRefPtr<TStatisticsCollection> value = test.MakeCollection(9, 5, true, true);
  status->StoreValue(kT0, 1.0f);
  status->StoreValue(kT0 + 60, 2.0f);
  value->StoreValue(kT0 + 30, 3.0f);
}

TRefPtr<TStatisticsRecordManager> LoadPair(TStatisticsTestCore& test, const std::string& data,
                                           bool headersOnly = false) {
  TStatisticsRecordManager::TEnvironment environment;
  environment.now = [&test] { return test.Core().NowSeconds(); };
  environment.log = [&test](const TString& text) { test.Core().LogSystemMessage(text, 0); };
  TRefPtr<TStatisticsRecordManager> manager = MakeRef<TStatisticsRecordManager>(
      TString(data), TStatisticsRecordManager::IndexNameOf(TString(data)), environment);
  EXPECT_TRUE(manager->Load(TString(data), headersOnly));
  return manager;
}

int CountMessagesContaining(const TStatisticsTestCore& test, const std::string& part) {
  int count = 0;
  for (const std::string& message : test.Messages()) count += message.find(part) != std::string::npos;
  return count;
}

TEST(TStatisticsFilesTest, AFlushWritesTheFilesByteForByte) {
  TStatisticsTestCore test;
  StoreFixtureSamples(test);
  ASSERT_TRUE(test.Database().WriteOut(test.Folder().c_str()));
  EXPECT_EQ(ReadBytes(test.Folder() + "current.kvr"), kDataFile);
  const std::vector<uint8_t> index = ReadBytes(test.Folder() + "current.kvi");
  EXPECT_EQ(index, kIndexFile);
  EXPECT_EQ(TStatisticsRecordManager::ComputeDigest(kIndexBody.data(), kIndexBody.size()).Str(),
            kIndexDigest);
  EXPECT_EQ(kIndexDigest.size(), 47u);
  // Written records leave the pending lists.
  TRefPtr<TStatisticsCollection> status = test.MakeCollection(7, 2, true, true);
  EXPECT_TRUE(SamplesOf(*status, true).empty());
}

TEST(TStatisticsFilesTest, TheFixtureLoadsBackWithItsOffsets) {
  TStatisticsTestCore test;
  const std::string folder = test.Root().File("fixture/");
  std::filesystem::create_directories(folder);
  WriteBytes(folder + "current.kvr", kDataFile);
  WriteBytes(folder + "current.kvi", kIndexFile);
  TRefPtr<TStatisticsRecordManager> pair = LoadPair(test, folder + "current.kvr");
  ASSERT_EQ(pair->GetCollectionCount(), 2);
  EXPECT_EQ(pair->GetStartTime(), kT0);
  EXPECT_EQ(pair->GetEndTime(), TStatisticsRecordManager::kOpen);
  TPtrArray<uint32_t> offsets;
  ASSERT_TRUE(pair->FindCollection(9, 5)->CopyBlockOffsets(offsets, 0));
  ASSERT_EQ(offsets.GetCount(), 1);
  EXPECT_EQ(offsets[0], 33u);
  EXPECT_EQ(pair->FindCollection(7, 2)->GetLastWrittenTime(), kT0 + 60);
  EXPECT_EQ(CountMessagesContaining(test, "recreating it"), 0);
}

TEST(TStatisticsFilesTest, RotationAtExactlyElevenMiBAndNotOneByteBelow) {
  static const struct {
    uint64_t length;
    bool rotates;
  } kCases[] = {{11 * 1048576ull, true}, {11 * 1048576ull - 1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    TStatisticsTestCore test;
    test.MakeCollection(3, 5, true, true)->StoreValue(kT0, 1.0f);
    test.MakeCollection(4, 5, true, true);
    const std::string data = test.Folder() + "current.kvr";
    { std::ofstream make(data, std::ios::binary); }
    std::filesystem::resize_file(data, c.length - 25);
    ASSERT_TRUE(test.Database().WriteOut(test.Folder().c_str()));
    const std::vector<TString> archived = test.Database().GetArchivedDataFileNames();
    if (!c.rotates) {
      EXPECT_TRUE(archived.empty());
      EXPECT_EQ(std::filesystem::file_size(data), c.length);
      continue;
    }
    ASSERT_EQ(archived.size(), 1u);
    // 14 Nov 2023 22:13:20 UTC in the test's local time zone; the counter is 1.
    EXPECT_NE(archived[0].Str().find("_1.kvr"), std::string::npos) << archived[0].Str();
    EXPECT_EQ(std::filesystem::file_size(archived[0].Str()), c.length);
    EXPECT_TRUE(std::filesystem::exists(
        TStatisticsRecordManager::IndexNameOf(archived[0]).Str()));
    // The new current pair: an empty data file and an index of every collection without blocks.
    EXPECT_EQ(std::filesystem::file_size(data), 0u);
    TRefPtr<TStatisticsRecordManager> current = LoadPair(test, data);
    ASSERT_EQ(current->GetCollectionCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(current->GetCollectionAt(i)->GetBlockCount(), 0);
    EXPECT_EQ(current->GetEndTime(), TStatisticsRecordManager::kOpen);
    EXPECT_EQ(current->GetStartTime(), kT0);
    // The archived pair is closed and still reads.
    TRefPtr<TStatisticsRecordManager> closed = LoadPair(test, archived[0].Str());
    EXPECT_NE(closed->GetEndTime(), TStatisticsRecordManager::kOpen);
    EXPECT_EQ(closed->FindCollection(3, 5)->GetBlockCount(), 1);
  }
}

TEST(TStatisticsFilesTest, TwoRotationsInOneSecondDifferOnlyInTheCounter) {
  TStatisticsTestCore test;
  const std::string folder = test.Root().File("pairs/");
  std::filesystem::create_directories(folder);
  for (const char* name : {"a.kvr", "a.kvi", "b.kvr", "b.kvi"}) WriteBytes(folder + name, {1});
  TString first;
  TString firstIndex;
  TString second;
  TString secondIndex;
  test.Database().RotateFiles(folder.c_str(), (folder + "a.kvr").c_str(),
                              (folder + "a.kvi").c_str(), first, firstIndex);
  test.Database().RotateFiles(folder.c_str(), (folder + "b.kvr").c_str(),
                              (folder + "b.kvi").c_str(), second, secondIndex);
  ASSERT_EQ(first.GetLength(), second.GetLength());
  const std::string a = first.Str();
  const std::string b = second.Str();
  EXPECT_EQ(a.substr(0, a.size() - 6), b.substr(0, b.size() - 6));
  EXPECT_EQ(a.substr(a.size() - 6), "_1.kvr");
  EXPECT_EQ(b.substr(b.size() - 6), "_2.kvr");
  EXPECT_EQ(secondIndex.Str(), b.substr(0, b.size() - 3) + "kvi");
  EXPECT_TRUE(std::filesystem::exists(a) && std::filesystem::exists(b));
  // yyyymmdd_hhmmss_n
  const std::string base = a.substr(folder.size());
  EXPECT_EQ(base.size(), std::string("20231114_221320_1.kvr").size()) << base;
  EXPECT_EQ(base[8], '_');
}

TEST(TStatisticsFilesTest, DamagedIndexesAreRebuiltFromTheDataFile) {
  std::vector<uint8_t> oneCharacter = kIndexFile;
  oneCharacter[kIndexBody.size() + 3] = oneCharacter[kIndexBody.size() + 3] == 'a' ? 'b' : 'a';
  std::vector<uint8_t> wrongLength = kIndexFile;
  wrongLength[wrongLength.size() - 4] = 46;
  std::vector<uint8_t> hugeLength = kIndexFile;
  hugeLength[hugeLength.size() - 1] = 0x7f;
  std::vector<uint8_t> hugeCount = kIndexFile;
  hugeCount[0] = 0xff;
  hugeCount[3] = 0x7f;
  static const struct {
    const char* name;
    const std::vector<uint8_t>* index;
  } kCases[] = {{"one character of the digest", &oneCharacter},
                {"a wrong digest length", &wrongLength},
                {"a digest length past the start", &hugeLength},
                {"a collection count past the end", &hugeCount}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    const std::string folder = test.Root().File("damaged/");
    std::filesystem::create_directories(folder);
    WriteBytes(folder + "current.kvr", kDataFile);
    WriteBytes(folder + "current.kvi", *c.index);
    TRefPtr<TStatisticsRecordManager> pair = LoadPair(test, folder + "current.kvr");
    EXPECT_EQ(CountMessagesContaining(test, "Statistical database index file " + folder +
                                                "current.kvi, damaged or missing, recreating it"),
              1);
    ASSERT_EQ(pair->GetCollectionCount(), 2);
    EXPECT_EQ(pair->FindCollection(7, 2)->GetBlockCount(), 1);
    EXPECT_EQ(pair->FindCollection(9, 5)->GetBlockCount(), 1);
    // A rebuilt index holds the period of its samples.
    EXPECT_EQ(pair->GetStartTime(), kT0);
    EXPECT_EQ(pair->GetEndTime(), static_cast<int32_t>(kT0 + 60));
    // ... and is written again: it loads without a rebuild now.
    test.Model().ClearMessages();
    LoadPair(test, folder + "current.kvr");
    EXPECT_EQ(CountMessagesContaining(test, "recreating it"), 0);
  }
}

TEST(TStatisticsFilesTest, ABadMarkerInTheSecondBlockKeepsTheFirst) {
  TStatisticsTestCore test;
  const std::string folder = test.Root().File("marker/");
  std::filesystem::create_directories(folder);
  std::vector<uint8_t> data = kDataFile;
  data[33] = 0xfa;
  WriteBytes(folder + "x.kvr", data);
  TRefPtr<TStatisticsRecordManager> pair = LoadPair(test, folder + "x.kvr");
  ASSERT_EQ(pair->GetCollectionCount(), 1);
  EXPECT_EQ(pair->FindCollection(7, 2)->GetBlockCount(), 1);
  EXPECT_EQ(pair->FindCollection(9, 5), nullptr);
}

TEST(TStatisticsFilesTest, ABlockWhoseCountRunsPastTheEndIsDamaged) {
  TStatisticsTestCore test;
  const std::string folder = test.Root().File("count/");
  std::filesystem::create_directories(folder);
  std::vector<uint8_t> data = kDataFile;
  data[33 + 8] = 2;  // two samples announced, one there
  WriteBytes(folder + "x.kvr", data);
  TRefPtr<TStatisticsRecordManager> pair = LoadPair(test, folder + "x.kvr");
  EXPECT_EQ(pair->GetCollectionCount(), 1);
}

TEST(TStatisticsFilesTest, AnEmptyIndexIsAnEmptyPair) {
  TStatisticsTestCore test;
  const std::string folder = test.Root().File("empty/");
  std::filesystem::create_directories(folder);
  WriteBytes(folder + "x.kvr", kDataFile);
  WriteBytes(folder + "x.kvi", {});
  TRefPtr<TStatisticsRecordManager> pair = LoadPair(test, folder + "x.kvr");
  EXPECT_EQ(pair->GetCollectionCount(), 0);
  EXPECT_EQ(pair->GetStartTime(), 0u);
  EXPECT_EQ(pair->GetEndTime(), -1);
}

TEST(TStatisticsFilesTest, ReadBlocksFromAndToZeroKeepsEverySample) {
  TStatisticsTestCore test;
  const std::string folder = test.Root().File("blocks/");
  std::filesystem::create_directories(folder);
  WriteBytes(folder + "current.kvr", kDataFile);
  WriteBytes(folder + "current.kvi", kIndexFile);
  TRefPtr<TStatisticsRecordManager> pair = LoadPair(test, folder + "current.kvr");
  static const struct {
    uint32_t from;
    uint32_t to;
    std::vector<uint32_t> kept;
    uint32_t first;
    uint32_t last;
  } kCases[] = {{0, 0, {kT0, kT0 + 60}, kT0, kT0 + 60},
                {kT0 + 1, 0, {kT0 + 60}, kT0 + 60, kT0 + 60},
                {0, kT0 + 59, {kT0}, kT0, kT0},
                {kT0 + 1, kT0 + 59, {}, 0xFFFFFFFFu, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
    std::vector<uint32_t> kept;
    int blocks = 0;
    uint32_t first = 1;
    uint32_t last = 1;
    EXPECT_EQ(pair->ReadFromFile(7, 2, c.from, c.to,
                                 [&](const std::vector<TStatSample>& samples, uint32_t f,
                                     uint32_t l) {
                                   ++blocks;
                                   for (const TStatSample& s : samples) kept.push_back(s.time);
                                   first = f;
                                   last = l;
                                 }),
              TStatisticsRecordManager::kReadDone);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST(TStatisticsFilesTest, AClosedCurrentPairIsRenamedAtStart) {
  TStatisticsTestCore test;
  // A closed pair under the current name, and an archived pair, in a folder whose path holds
  // the word "current" too.
  const std::string folder = test.Root().File("current-data/");
  std::filesystem::create_directories(folder);
  std::vector<uint8_t> closedBody = kIndexBody;
  closedBody[closedBody.size() - 4] = 0x3c;  // end time T0+60
  closedBody[closedBody.size() - 3] = 0xf1;
  closedBody[closedBody.size() - 2] = 0x53;
  closedBody[closedBody.size() - 1] = 0x65;
  const TString digest = TStatisticsRecordManager::ComputeDigest(closedBody.data(), closedBody.size());
  const std::vector<uint8_t> closedIndex = Join({closedBody, Text(digest.Str()), Hex("2f000000")});
  WriteBytes(folder + "current.kvr", kDataFile);
  WriteBytes(folder + "current.kvi", closedIndex);
  WriteBytes(folder + "20230101_000000_1.kvr", kDataFile);
  WriteBytes(folder + "20230101_000000_1.kvi", closedIndex);

  TStatisticsDatabase database(test.Core().GetStatisticsContext());
  ASSERT_TRUE(database.Open(folder.c_str()));
  const std::vector<TString> archived = database.GetArchivedDataFileNames();
  ASSERT_EQ(archived.size(), 2u);
  EXPECT_EQ(archived[0].Str(), folder + "20230101_000000_1.kvr");
  EXPECT_NE(archived[1].Str(), folder + "current.kvr");
  EXPECT_TRUE(std::filesystem::exists(archived[1].Str()));
  EXPECT_TRUE(std::filesystem::exists(folder + "20230101_000000_1.kvr"));
  // A new, empty current pair was made at once.
  EXPECT_EQ(std::filesystem::file_size(folder + "current.kvr"), 0u);
  TRefPtr<TStatisticsRecordManager> current;
  ASSERT_TRUE(database.GetCurrentRecordManager(current));
  EXPECT_EQ(current->GetDataFileName().Str(), folder + "current.kvr");
}

TEST(TStatisticsFilesTest, AnOpenCurrentPairIsLoadedWithItsCollections) {
  TStatisticsTestCore test;
  StoreFixtureSamples(test);
  ASSERT_TRUE(test.Database().WriteOut(test.Folder().c_str()));
  TStatisticsDatabase database(test.Core().GetStatisticsContext());
  ASSERT_TRUE(database.Open(test.Folder().c_str()));
  TRefPtr<TStatisticsRecordManager> current;
  ASSERT_TRUE(database.GetCurrentRecordManager(current));
  ASSERT_EQ(current->GetCollectionCount(), 2);
  EXPECT_EQ(current->FindCollection(9, 5)->GetBlockCount(), 1);
  EXPECT_TRUE(database.GetArchivedDataFileNames().empty());
}

}  // namespace
}  // namespace ov
