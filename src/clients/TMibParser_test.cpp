#include "clients/TMibParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TException.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Tokens = std::vector<std::string>;

const TMibNode* Named(const TMibTree& tree, const std::string& name) {
  for (const TRefPtr<TMibNode>& node : tree.GetNodes()) {
    if (node->GetName().Str() == name) return node.Get();
  }
  return nullptr;
}

TEST(TMibParserTest, LinesBecomeTokens) {
  static const struct {
    const char* text;
    Tokens tokens;
  } kCases[] = {
      {"ifIndex OBJECT-TYPE -- the index", {"ifIndex", "OBJECT-TYPE"}},
      {"-- a whole line of comment\n   \n", {}},
      {"x ::={ y", {"x", "::=", "{", "y"}},
      {"{iso 1}", {"{", "iso", "1", "}"}},
      {"a}b{c", {"a}b", "{", "c"}},
      {"  padded    words  ", {"padded", "words"}},
      {"\"Interface count\"", {"\"", "Interface", "count", "\""}},
      // The pairs are joined across lines, but a tab between them keeps them apart.
      {"foo OBJECT\nIDENTIFIER", {"foo", "OBJECT IDENTIFIER"}},
      {"foo OBJECT\tIDENTIFIER", {"foo", "OBJECT", "IDENTIFIER"}},
      {"SYNTAX OCTET STRING", {"SYNTAX", "OCTET STRING"}},
      {"OBJECT IDENTIFIER IDENTIFIER", {"OBJECT IDENTIFIER", "IDENTIFIER"}},
      {"line one\r\nline two\r\n", {"line", "one", "line", "two"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TMibParser parser;
    parser.ParseText(c.text);
    EXPECT_EQ(parser.GetTokens(), c.tokens);
  }
}

TEST(TMibParserTest, ObjectTypesKeepTheirClauses) {
  static const struct {
    const char* text;
    const char* name;
    const char* syntax;
    const char* access;
    const char* status;
    const char* description;
    const char* parent;
    const char* number;
    const char* index;
  } kCases[] = {
      {"sysDescr OBJECT-TYPE\n SYNTAX DisplayString (SIZE (0..255))\n ACCESS read-only\n"
       " STATUS mandatory\n DESCRIPTION\n \"A textual description of the entity.\"\n"
       " ::= { system 1 }",
       "sysDescr", "DisplayString", "read-only", "mandatory",
       "\" A textual description of the entity. \" ", "system", "1", ""},
      {"x OBJECT-TYPE SYNTAX INTEGER ::= { iso org(3) dod(6) 1 }", "x", "INTEGER", "", "", "",
       "iso", "org(3)", ""},
      {"ifInOctets OBJECT-TYPE DESCRIPTION \"Interface count\" ::= { ifEntry 10 }",
       "ifInOctets", "", "", "", "\" Interface count \" ", "ifEntry", "10", ""},
      {"ifEntry OBJECT-TYPE SYNTAX IfEntry INDEX { ifIndex, ifType } ::= { ifTable 1 }",
       "ifEntry", "IfEntry", "", "", "", "ifTable", "1", "ifIndex,ifType"},
      // A clause the grammar does not know ends up in a description it follows.
      {"y OBJECT-TYPE DESCRIPTION \"d\" REFERENCE \"r\" ::= { y0 2 }", "y", "", "", "",
       "\" d \" REFERENCE \" r \" ", "y0", "2", ""},
      // The file ends inside the braces: the pass ends with what it has.
      {"last OBJECT-TYPE SYNTAX Counter32 ::= { enterprises", "last", "Counter32", "", "", "",
       "enterprises", "", ""},
      {"z OBJECT-TYPE SYNTAX Gauge ::= { enterprises }", "z", "Gauge", "", "", "",
       "enterprises", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TMibParser parser;
    parser.ParseText(c.text);
    ASSERT_TRUE(parser.Build(TMibParser::Pass::kObjects));
    const TMibNode* node = Named(parser, c.name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetSyntax(), c.syntax);
    EXPECT_EQ(node->GetAccess(), c.access);
    EXPECT_EQ(node->GetStatus(), c.status);
    EXPECT_EQ(node->GetDescription(), c.description);
    EXPECT_EQ(node->GetParentName(), c.parent);
    EXPECT_EQ(node->GetNumber(), c.number);
    EXPECT_EQ(node->GetIndex(), c.index);
  }
}

TEST(TMibParserTest, EachPassReadsItsOwnDefinitions) {
  static const struct {
    TMibParser::Pass pass;
    const char* text;
    const char* name;  // null: no node beyond the built-in names
    const char* parent;
    const char* number;
    const char* oid;
  } kCases[] = {
      {TMibParser::Pass::kDefinitions, "mib-2 OBJECT IDENTIFIER ::= { mgmt 1 }", "mib-2", "mgmt",
       "1", "1.3.6.1.2.1"},
      {TMibParser::Pass::kDefinitions, "mib-2 OBJECT\nIDENTIFIER ::= {mgmt 1}", "mib-2", "mgmt",
       "1", "1.3.6.1.2.1"},
      {TMibParser::Pass::kDefinitions, "bad OBJECT IDENTIFIER { mgmt 1 }", nullptr, "", "", ""},
      {TMibParser::Pass::kDefinitions,
       "ifMIB MODULE-IDENTITY LAST-UPDATED \"2000\" DESCRIPTION \"d\" ::= { mib-2 31 }", "ifMIB",
       "mib-2", "31", "31"},
      {TMibParser::Pass::kDefinitions, "zeroDotZero OBJECT-IDENTITY STATUS current ::= { 0 0 }",
       "zeroDotZero", "0", "0", "0"},
      // Object types are read by the objects pass only, and the other way round.
      {TMibParser::Pass::kDefinitions, "t OBJECT-TYPE SYNTAX INTEGER ::= { mgmt 7 }", nullptr,
       "", "", ""},
      {TMibParser::Pass::kObjects, "mib-2 OBJECT IDENTIFIER ::= { mgmt 1 }", nullptr, "", "",
       ""},
      // Imports and sequence types are skipped, names and all.
      {TMibParser::Pass::kObjects,
       "IMPORTS OBJECT-TYPE FROM SNMPv2-SMI; t OBJECT-TYPE SYNTAX INTEGER ::= { mgmt 7 }", "t",
       "mgmt", "7", "1.3.6.1.2.7"},
      {TMibParser::Pass::kObjects,
       "E ::= SEQUENCE { a INTEGER (1..2), b OCTET STRING }\nt OBJECT-TYPE ::= { mgmt 7 }", "t",
       "mgmt", "7", "1.3.6.1.2.7"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TMibParser parser;
    const std::size_t builtIn = parser.GetCount();
    parser.ParseText(c.text);
    ASSERT_TRUE(parser.Build(c.pass));
    if (c.name == nullptr) {
      EXPECT_EQ(parser.GetCount(), builtIn);
      continue;
    }
    ASSERT_EQ(parser.GetCount(), builtIn + 1);
    const TMibNode* node = parser.GetAt(builtIn);
    EXPECT_EQ(node->GetName(), c.name);
    EXPECT_EQ(node->GetParentName(), c.parent);
    EXPECT_EQ(node->GetNumber(), c.number);
    EXPECT_EQ(node->GetOid(), c.oid);
  }
}

TEST(TMibParserTest, BuiltInNamesAreLinkedByAnyBuild) {
  TMibParser parser;
  EXPECT_EQ(parser.GetCount(), 60u);
  parser.ParseText("x");
  ASSERT_TRUE(parser.Build(TMibParser::Pass::kDefinitions));
  static const struct {
    const char* name;
    const char* oid;
    const char* path;
  } kCases[] = {
      {"iso", "1", "iso"},
      {"enterprises", "1.3.6.1.4.1", "iso.org.dod.internet.private.enterprises"},
      {"Cisco", "1.3.6.1.4.1.9", "iso.org.dod.internet.private.enterprises.Cisco"},
      {"Telia", "1.3.6.1.4.1.2234", "iso.org.dod.internet.private.enterprises.Telia"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TMibNode* node = Named(parser, c.name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetOid(), c.oid);
    EXPECT_EQ(node->GetNamePath(), c.path);
  }
  // The repeated rows are nodes of their own; a look-up finds the first.
  EXPECT_EQ(parser.FindNode("1.3.6.1.4.1.18"), Named(parser, "Wellfleet"));
}

TEST(TMibParserTest, ABuildWithoutTokensChangesNothing) {
  TMibParser parser;
  parser.ParseText("-- only a comment\n\t\n");
  EXPECT_FALSE(parser.Build(TMibParser::Pass::kObjects));
  EXPECT_EQ(parser.GetAt(0)->GetOid(), "");
}

TEST(TMibParserTest, FilesAreReadLineByLineAndAFolderFindsMibFilesInAnyCase) {
  TTempDir dir;
  TMibParser missing;
  EXPECT_THROW(missing.ParseFile(TString(dir.File("none.mib"))), TException);

  {
    std::FILE* file = std::fopen(dir.File("A.MIB").c_str(), "w");
    std::fputs("a OBJECT IDENTIFIER ::= { mgmt 5 } -- note\r\n", file);
    std::fclose(file);
    file = std::fopen(dir.File("b.txt").c_str(), "w");
    std::fputs("b OBJECT IDENTIFIER ::= { mgmt 6 }\n", file);
    std::fclose(file);
  }
  TMibParser parser;
  EXPECT_TRUE(parser.ParseFolder(TString(dir.Path())));
  EXPECT_EQ(parser.GetLineCount(), 1u);
  const TMibNode* a = Named(parser, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetOid(), "1.3.6.1.2.5");
  EXPECT_EQ(Named(parser, "b"), nullptr);

  // A stop asked for before the first file: nothing is read or built.
  TMibParser stopped;
  EXPECT_FALSE(stopped.ParseFolder(TString(dir.Path()), [] { return true; }));
  EXPECT_EQ(stopped.GetLineCount(), 0u);
}

}  // namespace
}  // namespace ov
