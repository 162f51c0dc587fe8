// TCLCmd: the administrators' command interpreter behind the debug page. A command line is
// one or more commands joined by "|" (also ">" and "<"); each command's output is the next
// one's input. Parse hands back the result as plain lines, each marked as markup (the
// commands' own HTML, in which every inserted value is already escaped) or as text (to be
// escaped by whoever shows it). The manager owns one instance; Parse may run on several
// connection threads at once (the commands keep no state of their own).
#pragma once

#include <memory>
#include <vector>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TTavrixCore;

// One command: its name, help text and, for "list", the output format and field list.
class TCLCommand {
 public:
  TCLCommand(const char* name, const char* help, const char* format = "",
             const char* fields = "")
      : m_name(name), m_format(format), m_fields(fields), m_help(help) {}
  virtual ~TCLCommand() = default;
  TCLCommand(const TCLCommand&) = delete;
  TCLCommand& operator=(const TCLCommand&) = delete;

  const TString& GetName() const { return m_name; }
  const TString& GetFormat() const { return m_format; }
  const TString& GetFields() const { return m_fields; }
  const TString& GetHelp() const { return m_help; }

  // Fills output (HTML lines separated by "\n") from the arguments (the words after the
  // command name) and the previous command's output. May throw: the pipeline goes on.
  virtual void Execute(const TPtrArray<TString>& args, TString input, TString& output,
                       const TString& login, int reserved) = 0;

 private:
  TString m_name;    // lower case
  TString m_format;  // "%s" conversions, one per field
  TString m_fields;  // field names separated by ';'
  TString m_help;
};

class TCLCmd {
 public:
  struct TResultLine {
    TString text;
    bool markup = true;  // false: plain text that the page escapes
  };
  using TResultLines = TPtrArray<TResultLine>;

  static constexpr const char* kBanner = "<b>Orvanta CLI 1.0 ok</b>";
  static constexpr const char* kExceptionText = "Exception thrown in TCLCmd::Parse";
  // A test thread running longer than this is taken for hung by "term-agent".
  static constexpr int64_t kHungTestSeconds = 600;

  // Builds the thirteen commands in their fixed order.
  explicit TCLCmd(TTavrixCore& core);
  ~TCLCmd();
  TCLCmd(const TCLCmd&) = delete;
  TCLCmd& operator=(const TCLCmd&) = delete;

  // Runs the command line for the operator and appends the result lines: "> " and the line
  // as typed (text), the last output's non-empty lines, "<hr>", the error of the last unknown
  // command, the banner and "<br>".
  void Parse(const TString& commandLine, const TString& login, int reserved,
             TResultLines& lines);

  int GetCommandCount() const { return static_cast<int>(m_commands.size()); }
  // REQUIRES: 0 <= index < GetCommandCount().
  const TCLCommand& GetCommand(int index) const { return *m_commands[static_cast<size_t>(index)]; }

  // The non-empty lines of a text, split at carriage returns and line feeds.
  static void SplitLines(const TString& text, TPtrArray<TString>& lines);

 private:
  TTavrixCore& m_core;
  std::vector<std::unique_ptr<TCLCommand>> m_commands;
};

}  // namespace ov
