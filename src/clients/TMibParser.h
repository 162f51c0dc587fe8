// TMibParser: reads MIB module sources (SMI in ASN.1 macro notation) with a small, forgiving
// grammar and turns them into nodes of its own tree: OID value assignments, OBJECT-IDENTITY
// and MODULE-IDENTITY definitions (definitions pass) and OBJECT-TYPE definitions with their
// SYNTAX, ACCESS, STATUS, DESCRIPTION and INDEX clauses (objects pass). It does not validate
// the notation: it scans the tokens for a handful of keywords and takes the tokens after them
// by position, and drops what does not fit. It starts out holding the well-known names from
// "iso" down to the large enterprises. One thread at a time; a build holds the tree's lock.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "clients/TMibTree.h"
#include "foundation/TString.h"

namespace ov {

class TMibParser : public TMibTree {
 public:
  enum class Pass { kDefinitions, kObjects };

  TMibParser();

  // Appends the lines of one source file, without comments, trimmed. Throws the TException
  // of TFile when the file cannot be opened or read.
  bool ParseFile(const TString& path);
  // Appends the lines of a source text (lines end with LF or CR LF), as ParseFile does.
  void ParseText(std::string_view text);
  // Reads every "*.mib" file of the folder (letters in any case), in name order, then builds
  // the definitions pass. A file that cannot be read is left out. `stopRequested`, when
  // given, is asked between files: true ends the reading and the build is skipped (false).
  bool ParseFolder(const TString& folder, const std::function<bool()>& stopRequested = {});
  // Tokenizes the lines read so far, runs the pass over the tokens and links the tree; false
  // (and nothing changed) when the lines give no token.
  bool Build(Pass pass);

  // Whether the text is one of the words that end a description.
  static bool IsKeyword(const std::string& text);
  // A new node of these three strings, appended to the tree.
  void AddNode(const TString& name, const TString& parentName, const TString& number);

  // The tokens the lines read so far give, with the word pairs joined (what a build parses).
  std::vector<std::string> GetTokens() const;
  std::size_t GetLineCount() const { return m_lines.size(); }

 private:
  void AddLine(std::string line);
  void Tokenize(std::vector<std::string>* tokens) const;
  static void SplitSeparators(std::string word, std::vector<std::string>* tokens);
  static void MergeWordPairs(std::vector<std::string>* tokens);

  // The token stream of a build.
  bool AtEnd() const { return m_next >= m_tokens.size(); }
  // The next token, or an empty one when none is left.
  const std::string& Next();
  void SkipPast(const char* token);

  void ParseDefinitions();
  void ParseObjects();
  void ParseOidAssignment(const std::string& name);
  void ParseIdentity(const std::string& name);
  void ParseObjectType(const std::string& name);
  void ParseSequence();
  void SkipImports();
  // Appends the words up to the next keyword to the description; returns that keyword
  // (empty at the end of the tokens).
  std::string ReadDescription(TMibNode* node);
  // The value clause after "::=": "{ parent number ... }".
  void ReadValue(TMibNode* node);

  std::vector<std::string> m_lines;
  std::vector<std::string> m_tokens;
  std::size_t m_next = 0;
  // The last token read that was not "::=": the name of the definition a keyword starts.
  std::string m_previous;
};

}  // namespace ov
