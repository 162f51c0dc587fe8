#include "core/TNetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "foundation/TRefPtr.h"
#include "testing/TBlockFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

class TNetworkTest : public ::testing::Test {
 protected:
  std::string Save(const TNetwork& network, const char* name) {
    const std::string path = m_dir.File(name);
    WriteBlockFile(path, [&](TDataFile& file) { EXPECT_TRUE(network.SaveSettings(file)); });
    return path;
  }

  TRefPtr<TNetwork> Load(const std::string& path) {
    TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    TDataFile file;
    EXPECT_TRUE(OpenBlockFile(file, path, TNetwork::kTag));
    network->LoadSettings(file);
    return network;
  }

  static void FillEveryField(TNetwork& network) {
    network.SetId(4711);
    network.SetName("Backbone & DMZ");
    network.SetActive(false);
    network.SetDescription("Core <routers>");
    network.SetCustomerName("Acme Ltd");
    network.SetCustomerAddress1("1 Main Street");
    network.SetCustomerAddress2("Springfield");
    network.SetCustomerPhone("+1 555 0100");
    network.SetCustomerFax("+1 555 0101");
    network.SetContactName("Jane Roe");
    network.SetContactEmail("jane@example.com");
    network.SetContactCellular("+1 555 0199");
    network.SetCustomerAddition("Night shift calls first");
    network.AddObjectId(12);
    network.AddObjectId(7);
  }

  TTempDir m_dir;
};

TEST_F(TNetworkTest, NewNetworkHasTheDefaults) {
  TNetwork network;
  EXPECT_TRUE(network.IsActive());
  EXPECT_EQ(network.GetId(), 0u);
  EXPECT_EQ(network.GetName(), "");
  EXPECT_EQ(network.GetCustomerAddition(), "");
  EXPECT_EQ(network.GetObjectIds().GetCount(), 0);
}

TEST_F(TNetworkTest, BlockIsWrittenAsLaidOutAndReadBackByteForByte) {
  TNetwork network;
  FillEveryField(network);
  const std::string saved = Save(network, "saved.kvd");

  // The layout written by hand: entry with the id as both user values, keys in their order.
  const std::string expected = m_dir.File("expected.kvd");
  WriteBlockFile(expected, [](TDataFile& file) {
    file.BeginEntry("TAVRIX_NETWORK");
    file.EndEntry(4711, 4711);
    file.BeginSubDir();
    PutLong(file, "NW_ID", 4711);
    PutText(file, "NW_NAME", "Backbone & DMZ");
    PutByte(file, "NW_ACTIVE", 0);
    PutText(file, "NW_DESC", "Core <routers>");
    PutText(file, "NW_C_NAME", "Acme Ltd");
    PutText(file, "NW_C_ADR1", "1 Main Street");
    PutText(file, "NW_C_ADR2", "Springfield");
    PutText(file, "NW_C_PHONE", "+1 555 0100");
    PutText(file, "NW_C_FAX", "+1 555 0101");
    PutText(file, "NW_C_C_NAME", "Jane Roe");
    PutText(file, "NW_C_C_EMAIL", "jane@example.com");
    PutText(file, "NW_C_C_CELL", "+1 555 0199");
    PutText(file, "NW_C_ADDITION", "Night shift calls first");
    PutLong(file, "NW_OBJ_ID", 12);
    PutLong(file, "NW_OBJ_ID", 7);
    file.EndSubDir();
  });
  EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(expected));

  const TRefPtr<TNetwork> loaded = Load(saved);
  EXPECT_EQ(loaded->GetId(), 4711u);
  EXPECT_EQ(loaded->GetName(), "Backbone & DMZ");
  EXPECT_FALSE(loaded->IsActive());
  EXPECT_EQ(loaded->GetDescription(), "Core <routers>");
  EXPECT_EQ(loaded->GetCustomerName(), "Acme Ltd");
  EXPECT_EQ(loaded->GetCustomerAddress1(), "1 Main Street");
  EXPECT_EQ(loaded->GetCustomerAddress2(), "Springfield");
  EXPECT_EQ(loaded->GetCustomerPhone(), "+1 555 0100");
  EXPECT_EQ(loaded->GetCustomerFax(), "+1 555 0101");
  EXPECT_EQ(loaded->GetContactName(), "Jane Roe");
  EXPECT_EQ(loaded->GetContactEmail(), "jane@example.com");
  EXPECT_EQ(loaded->GetContactCellular(), "+1 555 0199");
  EXPECT_EQ(loaded->GetCustomerAddition(), "Night shift calls first");
  ASSERT_EQ(loaded->GetObjectIds().GetCount(), 2);
  EXPECT_EQ(loaded->GetObjectIds()[0], 12u);
  EXPECT_EQ(loaded->GetObjectIds()[1], 7u);

  const std::string again = Save(*loaded, "again.kvd");
  EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(saved));
}

TEST_F(TNetworkTest, NetworkWithoutObjectsWritesNoObjectIdEntry) {
  TNetwork network;
  network.SetName("empty");
  const std::string path = Save(network, "empty.kvd");
  const std::vector<std::string> expected = {
      "NW_ID",     "NW_NAME",    "NW_ACTIVE", "NW_DESC",     "NW_C_NAME",    "NW_C_ADR1",
      "NW_C_ADR2", "NW_C_PHONE", "NW_C_FAX",  "NW_C_C_NAME", "NW_C_C_EMAIL", "NW_C_C_CELL",
      "NW_C_ADDITION"};
  EXPECT_EQ(BlockKeys(path, TNetwork::kTag), expected);
}

TEST_F(TNetworkTest, LoadEdgeCases) {
  const uint32_t high = GetIdCounter().GetCurrent() + 1000;
  static const struct {
    const char* name;
    bool withId;
    uint32_t id;
    std::vector<uint32_t> objectIds;
  } kCases[] = {
      {"missing id loads as 0", false, 0, {}},
      {"id above the counter raises it", true, high, {5}},
      {"same object id twice is kept twice", true, 17, {9, 9}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.File("case.kvd");
    WriteBlockFile(path, [&](TDataFile& file) {
      file.BeginEntry("TAVRIX_NETWORK");
      file.EndEntry(99, 99);  // the entry's values are never read back as the id
      file.BeginSubDir();
      if (c.withId) PutLong(file, "NW_ID", c.id);
      PutText(file, "NW_NAME", "n");
      PutText(file, "NW_UNKNOWN", "skipped");
      for (uint32_t id : c.objectIds) PutLong(file, "NW_OBJ_ID", id);
      file.EndSubDir();
    });
    const TRefPtr<TNetwork> network = Load(path);
    EXPECT_EQ(network->GetId(), c.id);
    EXPECT_EQ(network->GetName(), "n");
    EXPECT_TRUE(network->IsActive());
    ASSERT_EQ(network->GetObjectIds().GetCount(), static_cast<int>(c.objectIds.size()));
    for (size_t i = 0; i < c.objectIds.size(); ++i) {
      EXPECT_EQ(network->GetObjectIds()[static_cast<int>(i)], c.objectIds[i]);
    }
  }
  EXPECT_GE(GetIdCounter().GetCurrent(), high);
  EXPECT_GT(GetIdCounter().NextId(), high);
}

TEST_F(TNetworkTest, CustomerText) {
  static const struct {
    const char* name;
    const char* phone;
    const char* contact;
    const char* cell;
    const char* email;
    const char* expected;
  } kCases[] = {
      {"Acme", "", "", "", "",
       "Customer name: Acme\nPhone: \nContact: \nContact cellular: \nContact email: "},
      {"Acme", "555", "Jane", "777", "j@x",
       "Customer name: Acme\nPhone: 555\nContact: Jane\nContact cellular: 777\nContact email: "
       "j@x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    TNetwork network;
    network.SetCustomerName(c.name);
    network.SetCustomerPhone(c.phone);
    network.SetContactName(c.contact);
    network.SetContactCellular(c.cell);
    network.SetContactEmail(c.email);
    // Address, fax and additional information are not part of it.
    network.SetCustomerAddress1("street");
    network.SetCustomerFax("fax");
    network.SetCustomerAddition("more");
    EXPECT_EQ(network.GetCustomerText(), c.expected);
  }
}

}  // namespace
}  // namespace ov
