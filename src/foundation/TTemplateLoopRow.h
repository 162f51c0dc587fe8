// TTemplateLoopRow: one row of a template loop, an ordered list of template variables that it
// owns. TTemplateParams (the variable list of a whole page) has the same structure and derives
// from it. Not thread-safe: a row is filled and rendered by one connection thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/TString.h"

namespace ov {

class TTemplateVariable;

class TTemplateLoopRow {
 public:
  TTemplateLoopRow();
  // A deep copy: every variable and every row of every loop is copied.
  TTemplateLoopRow(const TTemplateLoopRow& other);
  TTemplateLoopRow& operator=(const TTemplateLoopRow& other);
  TTemplateLoopRow(TTemplateLoopRow&&) noexcept;
  TTemplateLoopRow& operator=(TTemplateLoopRow&&) noexcept;
  virtual ~TTemplateLoopRow();

  // Appends a variable at the end; the row takes ownership. Returns the variable so a loop can
  // be filled after it was added. A null pointer is ignored (and null returned).
  TTemplateVariable* Add(std::unique_ptr<TTemplateVariable> variable);
  // Shorthands for the common cases: a plain value (HTML-escaped on the way in, like every
  // value), an integer value, and an empty loop whose rows the caller adds.
  TTemplateVariable* AddValue(std::string_view name, std::string_view value);
  TTemplateVariable* AddValue(std::string_view name, int value);
  TTemplateVariable* AddLoop(std::string_view name);

  // The first variable, from the front, whose name equals `name` ignoring case; null when
  // there is none (always for an empty name).
  const TTemplateVariable* Find(std::string_view name) const;
  TTemplateVariable* Find(std::string_view name);
  // The same with NameHash(name) computed once by the caller (the engine, once per tag).
  const TTemplateVariable* Find(std::string_view name, uint32_t hash) const;
  // A hash of a name that ignores case as Find does: equal names ignoring case hash alike.
  static uint32_t NameHash(std::string_view name);
  // The index of what Find(name, hash) returns; -1 when it returns null.
  int FindIndex(std::string_view name, uint32_t hash) const;

  // A stamp of the names in their places: it changes whenever a name is given to a place, so
  // two looks at rows of equal stamp and equal count see the same names in the same places,
  // and a look-up made at the first gives the answer at the second. Stamps are never reused
  // (not by another row either); a loop's rows made one after another in the same variables
  // with the same names keep one stamp, and the engine looks each tag up once per loop.
  uint64_t GetLayout() const { return m_layout; }

  // Sets the value of every variable whose name equals `name` exactly. The value is escaped
  // like any value that enters a variable.
  void SetValue(std::string_view name, std::string_view value);

  // Appends a deep copy of every variable of `other`, in its order.
  void Append(const TTemplateLoopRow& other);

  // Drops every variable. The variables themselves are kept for the next row: the values
  // added then are written into them, so a loop's rows made one after another take no new
  // blocks once the first row has its room.
  void Clear();

  int GetCount() const { return static_cast<int>(m_count); }
  // REQUIRES: 0 <= index < GetCount().
  const TTemplateVariable& GetAt(int index) const {
    return *m_variables[static_cast<size_t>(index)];
  }

 private:
  // The variable to be added next: a kept one when there is one, else a new one.
  TTemplateVariable* Next();
  TTemplateVariable* Added(TTemplateVariable* variable);
  // A kept variable written again; `sameName` when its name stayed what it was.
  TTemplateVariable* Reused(TTemplateVariable* kept, bool sameName);
  // Whether the kept variable `kept` already bears `name` (then it keeps name and hash).
  static bool HasName(const TTemplateVariable& kept, std::string_view name);

  // The row's variables are [0, m_count); the rest are kept from before Clear.
  std::vector<std::unique_ptr<TTemplateVariable>> m_variables;
  // NameHash of each variable's name, beside the variables so that Find scans one block.
  std::vector<uint32_t> m_hashes;
  size_t m_count = 0;
  // See GetLayout; 0 before the first variable.
  uint64_t m_layout = 0;
};

}  // namespace ov
