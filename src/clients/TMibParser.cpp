#include "clients/TMibParser.h"

#include <array>
#include <mutex>
#include <string_view>

#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TPtrArray.h"

namespace ov {

namespace {

constexpr std::array<std::string_view, 14> kKeywords = {
    "OCTET STRING", "INTEGER", "IMPORTS", "OBJECT IDENTIFIER", "OBJECT-TYPE",
    "SYNTAX",       "ACCESS",  "STATUS",  "DESCRIPTION",       "::=",
    "SEQUENCE",     "{",       "}",       "INDEX"};

// Words split at these even without blanks around them, in this order.
constexpr std::array<std::string_view, 5> kSeparators = {"::=", "{", "}", "\t", "\""};

struct TBuiltInName {
  const char* name;
  const char* parent;
  const char* number;
};

// The names every MIB leans on, and the enterprises most often met. Three rows name
// Wellfleet and two Lanmanager: look-ups take the first.
constexpr TBuiltInName kBuiltInNames[] = {
    {"iso", "", "1"},
    {"org", "iso", "3"},
    {"dod", "org", "6"},
    {"internet", "dod", "1"},
    {"directory", "internet", "1"},
    {"mgmt", "internet", "2"},
    {"experimental", "internet", "3"},
    {"private", "internet", "4"},
    {"enterprises", "private", "1"},
    {"security", "internet", "5"},
    {"SNMPv2", "internet", "6"},
    {"IBM", "enterprises", "2"},
    {"CMU", "enterprises", "3"},
    {"Unix", "enterprises", "4"},
    {"ACC", "enterprises", "5"},
    {"PSI", "enterprises", "8"},
    {"Cisco", "enterprises", "9"},
    {"HP", "enterprises", "11"},
    {"BBN", "enterprises", "14"},
    {"Wellfleet", "enterprises", "18"},
    {"TRW", "enterprises", "19"},
    {"MIT", "enterprises", "20"},
    {"Novell", "enterprises", "23"},
    {"Wellfleet", "enterprises", "18"},
    {"SCO", "enterprises", "32"},
    {"Wellfleet", "enterprises", "18"},
    {"Cray", "enterprises", "34"},
    {"Sun", "enterprises", "42"},
    {"3Com", "enterprises", "43"},
    {"SGI", "enterprises", "59"},
    {"Apple", "enterprises", "63"},
    {"Cornell", "enterprises", "68"},
    {"NASA", "enterprises", "71"},
    {"Boeing", "enterprises", "73"},
    {"ATT", "enterprises", "74"},
    {"Lanmanager", "enterprises", "77"},
    {"Nokia", "enterprises", "94"},
    {"CERN", "enterprises", "96"},
    {"Oracle", "enterprises", "111"},
    {"NEC", "enterprises", "119"},
    {"Sony", "enterprises", "122"},
    {"Legato", "enterprises", "160"},
    {"Motorola", "enterprises", "161"},
    {"ESA", "enterprises", "162"},
    {"Lanmanager", "enterprises", "77"},
    {"Shiva", "enterprises", "166"},
    {"DLink", "enterprises", "171"},
    {"NCR", "enterprises", "191"},
    {"Ericsson", "enterprises", "193"},
    {"Unisys", "enterprises", "223"},
    {"SiemensNixdorf", "enterprises", "231"},
    {"Compaq", "enterprises", "232"},
    {"Samsung", "enterprises", "236"},
    {"Xerox", "enterprises", "253"},
    {"EDS", "enterprises", "288"},
    {"Harris", "enterprises", "290"},
    {"TI", "enterprises", "294"},
    {"Microsoft", "enterprises", "311"},
    {"Extreme", "enterprises", "1916"},
    {"Telia", "enterprises", "2234"},
};

constexpr std::string_view kBlanks = " \t\r\n";

void Trim(std::string* text) {
  const std::size_t first = text->find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    text->clear();
    return;
  }
  text->erase(text->find_last_not_of(kBlanks) + 1);
  text->erase(0, first);
}

}  // namespace

TMibParser::TMibParser() {
  std::lock_guard hold(GetLock());
  for (const TBuiltInName& row : kBuiltInNames) AddNode(row.name, row.parent, row.number);
}

void TMibParser::AddNode(const TString& name, const TString& parentName, const TString& number) {
  Add(MakeRef<TMibNode>(name, parentName, number).Get());
}

bool TMibParser::IsKeyword(const std::string& text) {
  for (std::string_view keyword : kKeywords) {
    if (text == keyword) return true;
  }
  return false;
}

void TMibParser::AddLine(std::string line) {
  const std::size_t comment = line.find("--");
  if (comment != std::string::npos) line.erase(comment);
  if (line.empty()) return;
  Trim(&line);
  m_lines.push_back(std::move(line));
}

bool TMibParser::ParseFile(const TString& path) {
  TFile file;
  file.DisableEncryption();
  file.Open(path, "rt");
  TString line;
  while (file.ReadLine(&line)) AddLine(line.Str());
  file.Close();
  return true;
}

void TMibParser::ParseText(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    AddLine(std::move(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool TMibParser::ParseFolder(const TString& folder, const std::function<bool()>& stopRequested) {
  TPtrArray<TString> files;
  TFile::FindFiles(folder.CStr(), "*.mib", &files, true);
  for (const TString& path : files) {
    if (stopRequested && stopRequested()) return false;
    try {
      ParseFile(path);
    } catch (const TException&) {
      // Its own turn reports it; one unreadable entry must not hold up the others.
    }
  }
  return Build(Pass::kDefinitions);
}

void TMibParser::SplitSeparators(std::string word, std::vector<std::string>* tokens) {
  while (!word.empty()) {
    std::size_t at = std::string::npos;
    std::string_view separator;
    for (std::string_view candidate : kSeparators) {
      at = word.find(candidate);
      if (at != std::string::npos) {
        separator = candidate;
        break;
      }
    }
    if (at == std::string::npos) break;
    // The text before the separator stays whole, whatever other separators it holds.
    if (at > 0) {
      tokens->push_back(word.substr(0, at));
      word.erase(0, at);
    }
    if (word == separator) break;
    tokens->emplace_back(separator);
    word.erase(0, separator.size());
  }
  if (!word.empty()) tokens->push_back(std::move(word));
}

void TMibParser::Tokenize(std::vector<std::string>* tokens) const {
  for (const std::string& line : m_lines) {
    std::string rest = line;
    while (!rest.empty()) {
      std::string word;
      const std::size_t blank = rest.find(' ');
      if (blank == std::string::npos) {
        word = std::move(rest);
        rest.clear();
      } else {
        word = rest.substr(0, blank);
        rest.erase(0, blank + 1);
        Trim(&word);
        Trim(&rest);
      }
      if (word.empty()) continue;
      bool split = false;
      for (std::string_view separator : kSeparators) {
        if (word == separator) break;
        if (word.find(separator) != std::string::npos) split = true;
      }
      if (split) {
        SplitSeparators(std::move(word), tokens);
      } else {
        tokens->push_back(std::move(word));
      }
    }
  }
}

void TMibParser::MergeWordPairs(std::vector<std::string>* tokens) {
  std::vector<std::string> merged;
  merged.reserve(tokens->size());
  bool mayJoin = false;
  for (std::string& token : *tokens) {
    Trim(&token);
    if (token.empty()) {
      mayJoin = false;
      continue;
    }
    if (mayJoin && ((token == "IDENTIFIER" && merged.back() == "OBJECT") ||
                    (token == "STRING" && merged.back() == "OCTET"))) {
      merged.back() += ' ';
      merged.back() += token;
      mayJoin = false;
      continue;
    }
    merged.push_back(std::move(token));
    mayJoin = true;
  }
  *tokens = std::move(merged);
}

std::vector<std::string> TMibParser::GetTokens() const {
  std::vector<std::string> tokens;
  Tokenize(&tokens);
  MergeWordPairs(&tokens);
  return tokens;
}

bool TMibParser::Build(Pass pass) {
  std::lock_guard hold(GetLock());
  m_tokens = GetTokens();
  m_next = 0;
  m_previous.clear();
  if (m_tokens.empty()) return false;
  if (pass == Pass::kDefinitions) {
    ParseDefinitions();
  } else {
    ParseObjects();
  }
  m_tokens.clear();
  Link();
  return true;
}

const std::string& TMibParser::Next() {
  static const std::string kNone;
  if (AtEnd()) return kNone;
  const std::string& token = m_tokens[m_next++];
  if (token != "::=") m_previous = token;
  return token;
}

void TMibParser::SkipPast(const char* token) {
  while (!AtEnd()) {
    if (Next() == token) return;
  }
}

void TMibParser::ParseDefinitions() {
  while (!AtEnd()) {
    const std::string name = m_previous;
    const std::string& token = Next();
    if (token == "OBJECT IDENTIFIER") {
      ParseOidAssignment(name);
    } else if (token == "OBJECT-IDENTITY" || token == "MODULE-IDENTITY") {
      ParseIdentity(name);
    }
  }
}

void TMibParser::ParseObjects() {
  while (!AtEnd()) {
    const std::string name = m_previous;
    const std::string& token = Next();
    if (token == "OBJECT-TYPE") {
      ParseObjectType(name);
    } else if (token == "SEQUENCE") {
      ParseSequence();
    } else if (token == "IMPORTS") {
      SkipImports();
    }
  }
}

void TMibParser::ReadValue(TMibNode* node) {
  node->SetParentName(TString(Next()));
  const std::string& number = Next();
  // "{ parent }" has no number; the brace that closes it is already read.
  if (number == "}") return;
  node->SetNumber(TString(number));
  SkipPast("}");
}

std::string TMibParser::ReadDescription(TMibNode* node) {
  while (!AtEnd()) {
    const std::string& word = Next();
    if (IsKeyword(word)) return word;
    node->AppendDescription(TString(word));
  }
  return std::string();
}

void TMibParser::ParseOidAssignment(const std::string& name) {
  if (Next() != "::=") return;
  if (Next() != "{") return;
  TRefPtr<TMibNode> node = MakeRef<TMibNode>();
  node->SetName(TString(name));
  ReadValue(node.Get());
  Add(node.Get());
}

void TMibParser::ParseIdentity(const std::string& name) {
  TRefPtr<TMibNode> node = MakeRef<TMibNode>();
  node->SetName(TString(name));
  while (!AtEnd()) {
    std::string token = Next();
    if (token == "DESCRIPTION") token = ReadDescription(node.Get());
    if (token == "STATUS") node->SetStatus(TString(Next()));
    if (token == "::=") {
      Next();  // the opening brace
      ReadValue(node.Get());
      break;
    }
  }
  Add(node.Get());
}

void TMibParser::ParseObjectType(const std::string& name) {
  TRefPtr<TMibNode> node = MakeRef<TMibNode>();
  node->SetName(TString(name));
  while (!AtEnd()) {
    std::string token = Next();
    if (token == "SYNTAX") node->SetSyntax(TString(Next()));
    if (token == "ACCESS") node->SetAccess(TString(Next()));
    if (token == "STATUS") node->SetStatus(TString(Next()));
    // The keyword that ends the description is the token the checks below see.
    if (token == "DESCRIPTION") token = ReadDescription(node.Get());
    if (token == "INDEX") {
      while (!AtEnd()) {
        const std::string& item = Next();
        if (item == "}") break;
        if (item != "{") node->AppendIndex(TString(item));
      }
    }
    if (token == "::=") {
      Next();  // the opening brace
      ReadValue(node.Get());
      break;
    }
  }
  Add(node.Get());
}

void TMibParser::ParseSequence() {
  if (Next() != "{") return;
  while (!AtEnd()) {
    if (Next() == "}") return;
    const std::string& type = Next();
    if (type == "}") return;
    if (type == "INTEGER" && !AtEnd()) {
      const std::string& range = m_tokens[m_next];
      if (range.find_first_of("()") != std::string::npos) Next();
    }
  }
}

void TMibParser::SkipImports() {
  while (!AtEnd()) {
    if (Next().find(';') != std::string::npos) return;
  }
}

}  // namespace ov
