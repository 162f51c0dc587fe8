#include "clients/TMibTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "clients/TMibParser.h"
#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TFileKey.h"
#include "foundation/TKeyValueFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

TRefPtr<TMibNode> Node(const char* name, const char* parent, const char* number) {
  return MakeRef<TMibNode>(TString(name), TString(parent), TString(number));
}

// The parser trees of one file: definitions, then the object types with the definitions'
// nodes, as an import builds them.
TRefPtr<TMibParser> ParseSystemGroup() {
  TMibParser definitions;
  definitions.ParseText(
      "mib-2 OBJECT IDENTIFIER ::= { mgmt 1 }\nsystem OBJECT IDENTIFIER ::= { mib-2 1 }");
  definitions.Build(TMibParser::Pass::kDefinitions);
  TRefPtr<TMibParser> objects = MakeRef<TMibParser>();
  for (const TRefPtr<TMibNode>& node : definitions.GetNodes()) objects->Add(node.Get());
  objects->ParseText(
      "sysDescr OBJECT-TYPE SYNTAX DisplayString ACCESS read-only STATUS mandatory\n"
      "DESCRIPTION \"A description\" ::= { system 1 }");
  objects->Build(TMibParser::Pass::kObjects);
  return objects;
}

TEST(TMibTreeTest, AMergeAddsWhatIsNewAndFindNodeTakesTheOidAsWritten) {
  const TRefPtr<TMibParser> imported = ParseSystemGroup();
  TMibTree tree;
  TString error = "unset";
  std::uint32_t added = 0;
  ASSERT_TRUE(tree.MibTreeMerge(*imported, &error, &added));
  EXPECT_EQ(error, "");
  // 60 built-in rows, three of them repeating an OID, and the three new names.
  EXPECT_EQ(added, 60u);
  EXPECT_EQ(tree.GetCount(), 60u);

  static const struct {
    const char* oid;
    const char* name;  // null: not found
  } kCases[] = {
      {"1.3.6.1.2.1.1.1", "sysDescr"},
      {".1.3.6.1.2.1.1.1", nullptr},
      {"1.3.6.1.2.1.1", "system"},
      {"1.3.6.1.4.1.9", "Cisco"},
      {"1.3.6.1.4.1.18", "Wellfleet"},
      {"1.3.6.1.2.1.1.1.0", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.oid);
    const TMibNode* node = tree.FindNode(c.oid);
    if (c.name == nullptr) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), c.name);
  }
  const TMibNode* descr = tree.FindNode("1.3.6.1.2.1.1.1");
  EXPECT_EQ(descr->GetNamePath(), "iso.org.dod.internet.mgmt.mib-2.system.sysDescr");
  EXPECT_EQ(descr->GetSyntax(), "DisplayString");
  const TMibNode* system = tree.FindNode("1.3.6.1.2.1.1");
  EXPECT_EQ(descr->GetParentNumber(), system->GetNodeNumber());
  EXPECT_EQ(system->GetChildNumbers(), std::vector<std::uint32_t>{descr->GetNodeNumber()});
  for (std::size_t i = 0; i < tree.GetCount(); ++i) EXPECT_EQ(tree.GetAt(i)->GetNodeNumber(), i);

  // The same nodes again, and a fresh parse of the same text: nothing is new.
  ASSERT_TRUE(tree.MibTreeMerge(*imported, &error, &added));
  EXPECT_EQ(added, 0u);
  ASSERT_TRUE(tree.MibTreeMerge(*ParseSystemGroup(), &error, &added));
  EXPECT_EQ(added, 0u);
  EXPECT_EQ(tree.GetCount(), 60u);
}

TEST(TMibTreeTest, MergesThatCannotTakeTheTreeAreRefusedAndAddNothing) {
  TMibTree other;
  const TRefPtr<TMibNode> iso = Node("iso", "", "1");
  const TRefPtr<TMibNode> org = Node("org", "iso", "3");
  org->SetParent(iso.Get());

  const struct {
    const char* label;
    std::vector<TRefPtr<TMibNode>> nodes;
    bool receiverHasParent;
    const char* error;  // null: merged
  } kCases[] = {
      {"empty", {}, false, "Imported tree is empty"},
      {"every node has a parent", {org}, false, "Imported tree invalid, no root node found"},
      {"root not iso, its parent missing",
       {Node("iso", "", "1"), Node("lost", "nowhere", "5")},
       false,
       "Cannot merge imported tree, incoming root node parent not found"},
      {"root not iso, its parent there",
       {Node("iso", "", "1"), Node("lost", "nowhere", "5")},
       true,
       nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TMibTree imported;
    for (const TRefPtr<TMibNode>& node : c.nodes) imported.Add(node.Get());
    imported.Link();
    TMibTree tree;
    tree.Add(Node("first", "", "7").Get());
    if (c.receiverHasParent) tree.Add(Node("nowhere", "", "9").Get());
    tree.Link();
    const std::size_t before = tree.GetCount();
    TString error;
    std::uint32_t added = 99;
    if (c.error == nullptr) {
      EXPECT_TRUE(tree.MibTreeMerge(imported, &error, &added));
      EXPECT_EQ(added, 2u);
      EXPECT_EQ(tree.FindNode("9.5")->GetName(), "lost");
      continue;
    }
    EXPECT_FALSE(tree.MibTreeMerge(imported, &error, &added));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(tree.GetCount(), before);
  }
}

TEST(TMibTreeTest, LinkingFollowsParentNamesWithoutRegardToCase) {
  TMibTree tree;
  for (const auto& node : {Node("iso", "", "1"), Node("Org", "iso", "3"), Node("a", "b", "1"),
                           Node("b", "a", "2"), Node("dod", "ORG", "6"),
                           Node("stray", "nothing", "4"), Node("self", "SELF", "5")}) {
    tree.Add(node.Get());
  }
  tree.Link();
  static const struct {
    const char* name;
    const char* oid;
    const char* path;
    const char* parent;  // null: none
  } kCases[] = {
      {"iso", "1", "iso", nullptr},
      {"Org", "1.3", "iso.Org", "iso"},
      // Two nodes that name each other are given up after 500 steps.
      {"a", "", "", nullptr},
      {"b", "", "", nullptr},
      {"dod", "1.3.6", "iso.Org.dod", "Org"},
      {"stray", "4", "stray", nullptr},
      {"self", "", "", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TMibNode* node = nullptr;
    for (const TRefPtr<TMibNode>& candidate : tree.GetNodes()) {
      if (candidate->GetName() == c.name) node = candidate.Get();
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetOid(), c.oid);
    EXPECT_EQ(node->GetNamePath(), c.path);
    if (c.parent == nullptr) {
      EXPECT_EQ(node->GetParent(), nullptr);
    } else {
      ASSERT_NE(node->GetParent(), nullptr);
      EXPECT_EQ(node->GetParent()->GetName(), c.parent);
    }
  }
  // The last node without a parent.
  EXPECT_EQ(tree.FindRoot()->GetName(), "self");
}

// Reads tavrixmib.kvb back as a reader of the file would.
struct TSavedNode {
  std::uint32_t number = 0;
  std::vector<std::string> texts;
  std::uint32_t parentNumber = 0;
  std::vector<std::uint32_t> children;
};

std::vector<TSavedNode> ReadSaved(const std::string& path, const TFileKey& key) {
  TFile file(key);
  file.Open(TString(path), "rb");
  std::uint32_t count = 0;
  file.ReadLong(&count);
  std::vector<TSavedNode> nodes(count);
  for (TSavedNode& node : nodes) {
    file.ReadLong(&node.number);
    for (int i = 0; i < 8; ++i) {
      TString text;
      file.ReadString(&text);
      node.texts.push_back(text.Str());
    }
    file.ReadLong(&node.parentNumber);
    std::uint32_t children = 0;
    file.ReadLong(&children);
    node.children.resize(children);
    for (std::uint32_t& child : node.children) file.ReadLong(&child);
  }
  EXPECT_EQ(file.Tell(), file.GetLength());
  return nodes;
}

TEST(TMibTreeTest, TheSavedFileHoldsEveryNodeWithItsNumbers) {
  TTempDir dir;
  TKeyValueFile config;
  ASSERT_TRUE(config.Parse("datafile_key=0123456789abcdef1122334455667788\n"));
  TFileKey key;
  ASSERT_TRUE(TFileKey::FromConfig(config, &key));

  TMibTree imported;
  const TRefPtr<TMibNode> iso = Node("iso", "", "1");
  const TRefPtr<TMibNode> org = Node("org", "iso", "3");
  imported.Add(iso.Get());
  imported.Add(org.Get());
  imported.Link();
  TMibTree tree;
  TString error;
  std::uint32_t added = 0;
  ASSERT_TRUE(tree.MibTreeMerge(imported, &error, &added));
  const std::string path = dir.File("tavrixmib.kvb");
  tree.MibTreeSave(TString(path), key);

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::vector<TSavedNode> nodes = ReadSaved(path, key);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].number, 0u);
  EXPECT_EQ(nodes[0].texts, (std::vector<std::string>{"iso", "1", "iso", "", "", "", "", ""}));
  EXPECT_EQ(nodes[0].parentNumber, TMibNode::kNoParent);
  EXPECT_EQ(nodes[0].children, std::vector<std::uint32_t>{1});
  EXPECT_EQ(nodes[1].number, 1u);
  EXPECT_EQ(nodes[1].texts,
            (std::vector<std::string>{"org", "1.3", "iso.org", "", "", "", "", "iso"}));
  EXPECT_EQ(nodes[1].parentNumber, 0u);
  EXPECT_TRUE(nodes[1].children.empty());

  // A path that cannot be created throws the file's error.
  EXPECT_THROW(tree.MibTreeSave(TString(dir.File("none/tavrixmib.kvb")), key), TException);
}

}  // namespace
}  // namespace ov
