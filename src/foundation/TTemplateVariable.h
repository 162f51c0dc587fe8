// TTemplateVariable: one named value of a page render - a plain value that TMPL_VAR inserts
// and TMPL_IF tests, or a loop whose rows TMPL_LOOP repeats. A value is HTML-escaped once,
// when it enters the variable; markup that a page builds on purpose enters only through
// FromMarkup. The variable owns its rows. Not thread-safe (one render, one thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/Escaping.h"
#include "foundation/TString.h"
#include "foundation/TTemplateLoopRow.h"

namespace ov {

class TTemplateVariable {
 public:
  static constexpr int32_t kValue = 1;
  static constexpr int32_t kLoop = 2;

  // A text value; `value` is HTML-escaped ("&", "<", ">", '"', "'") as it is stored.
  TTemplateVariable(std::string_view name, std::string_view value, const int32_t& type = kValue);
  // An integer value, stored formatted with "%d".
  TTemplateVariable(std::string_view name, int value, const int32_t& type = kValue);
  // Markup built by a page on purpose, stored as it is. Every outside value the markup embeds
  // must already have passed HtmlEscape (or UrlEncodeValue / ScriptStringEscape; all three in
  // foundation/Escaping.h).
  static std::unique_ptr<TTemplateVariable> FromMarkup(std::string_view name,
                                                       std::string_view markup);

  // A deep copy: name, value, type and every row with every variable in it.
  TTemplateVariable(const TTemplateVariable& other);
  TTemplateVariable& operator=(const TTemplateVariable& other);
  ~TTemplateVariable();

  // Creates an empty row at the end of the rows and returns it; the variable keeps ownership.
  TTemplateLoopRow* AddRow();

  // Row `index` of a loop made while the page renders: the source fills `scratch` (handed in
  // empty) and returns it, or returns a row of its own that outlives the render and stays as
  // it is through it (one row for all cells of a kind, say): the engine writes the loop's
  // body once for such a row and repeats the text.
  using TRowSource = std::function<const TTemplateLoopRow&(int index, TTemplateLoopRow& scratch)>;
  // Makes this a loop of `rowCount` rows that `source` makes one at a time while the page
  // renders, each row dropped once its output is written: a table of 50,000 rows then costs
  // one row's variables instead of all of them. Rows added before are dropped, and a row
  // added after ends the source. The source (and whatever it reads) must outlive every render
  // of the variable; a copy of the variable holds copies of the rows, so it outlives them.
  void SetRowSource(int rowCount, TRowSource source);
  bool HasRowSource() const { return static_cast<bool>(m_rowSource); }
  // REQUIRES: HasRowSource(), 0 <= index < GetRowCount(), scratch empty.
  const TTemplateLoopRow& MakeRow(int index, TTemplateLoopRow& scratch) const {
    return m_rowSource(index, scratch);
  }

  const TString& GetName() const { return m_name; }
  // The stored (escaped) value.
  const TString& GetValue() const { return m_value; }
  int32_t GetType() const { return m_type; }
  int GetRowCount() const { return m_rowSource ? m_sourceRows : static_cast<int>(m_rows.size()); }
  // REQUIRES: !HasRowSource(), 0 <= index < GetRowCount().
  const TTemplateLoopRow& GetRow(int index) const { return *m_rows[static_cast<size_t>(index)]; }
  TTemplateLoopRow& GetRow(int index) { return *m_rows[static_cast<size_t>(index)]; }

  // Replaces the value, escaping it as the constructor does.
  void SetValue(std::string_view value);

 private:
  friend class TTemplateLoopRow;
  struct RawTag {};
  TTemplateVariable(RawTag, std::string_view name, std::string_view markup);

  // Makes this variable what the constructor of the same arguments makes, in the room its
  // strings have: a row of a long table reuses the variables of the row before (rows and
  // row source are dropped).
  // `sameName`: the variable bears `name` already (the row compared them once). Inline: a
  // long table writes a dozen values per row, mostly plain values under the same name.
  void Reset(std::string_view name, bool sameName, std::string_view value, int32_t type) {
    if (!IsPlainValue(sameName, type)) ResetName(name, sameName, type);
    m_value.Rewrite([value](std::string& text) { return HtmlEscapeAppend(value, text); });
  }
  void Reset(std::string_view name, bool sameName, int value);
  void ResetName(std::string_view name, bool sameName, int32_t type);
  // Whether ResetName(name, sameName, type) would change nothing: the name and type stay and
  // there are no rows (without a row source the source's row count is 0).
  bool IsPlainValue(bool sameName, int32_t type) const {
    return sameName && m_type == type && m_rows.empty() && !m_rowSource;
  }

  TString m_name;
  TString m_value;
  int32_t m_type = kValue;
  std::vector<std::unique_ptr<TTemplateLoopRow>> m_rows;
  TRowSource m_rowSource;
  int m_sourceRows = 0;
};

}  // namespace ov
