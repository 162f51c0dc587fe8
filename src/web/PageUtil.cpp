#include "web/PageUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/TTemplateVariable.h"

namespace ov {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The loop of a select box; `isSelected` decides on each record's (unescaped) second value.
template <typename TIsSelected>
void FillSelectLoop(TTemplateLoopRow& variables, const TNameValueList& result,
                    std::string_view loopName, std::string_view firstField,
                    std::string_view secondField, std::string_view firstVariable,
                    std::string_view secondVariable, TIsSelected isSelected) {
  const std::string first(firstField);
  const std::string second(secondField);
  const std::string selectedName = std::string(secondVariable) + "_sel";
  TTemplateVariable* loop = variables.AddLoop(loopName);
  const TPropertyRecordList& records = result.GetRecords();
  for (int i = 0; i < records.GetCount(); ++i) {
    const TPropertyRecord& record = records.GetAt(i);
    TString firstValue;
    TString secondValue;
    record.GetValue(first.c_str(), &firstValue);
    if (!second.empty()) record.GetValue(second.c_str(), &secondValue);
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue(firstVariable, firstValue.View());
    if (!secondValue.IsEmpty()) {
      row->AddValue(secondVariable, secondValue.View());
      if (isSelected(secondValue.View())) row->AddValue(selectedName, "selected");
    }
  }
}

// Sorting compares keys read once per row rather than looking the pairs up per comparison.
struct TSortKey {
  double decimal = 0;
  int integer = 0;
  std::string folded;
};

bool IsPercentColumn(std::string_view column) {
  return column == "uptimestat_uptime_percent" || column == "uptimestat_downtime_percent" ||
         column == "uptimestat_unknown_percent";
}

// Leading blanks, an optional sign, then a decimal number; 0 when there is none. Independent
// of the locale, and a "nan" reads as 0 so that the order stays well defined.
double ReadDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  const char* begin = text.data() + i;
  const auto parsed = std::from_chars(begin, text.data() + text.size(), value);
  if (parsed.ec != std::errc() || std::isnan(value)) return 0;
  return negative ? -value : value;
}

// Sorts the positions `order` of rows by a column: `pairOf(position)` gives a row's pair of
// the column (null when it has none). A stable sort, so equal rows keep their order.
template <typename TPairOf>
void SortByColumn(std::vector<size_t>& order, std::string_view columnName, bool numeric,
                  const TPairOf& pairOf) {
  if (order.size() < 2) return;
  const bool percent = numeric && IsPercentColumn(columnName);
  std::vector<TSortKey> keys(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    TSortKey& key = keys[k];
    const TNameValue* pair = pairOf(order[k]);
    const std::string_view value = pair != nullptr ? pair->GetValue().View() : std::string_view();
    if (percent) {
      key.decimal = ReadDecimal(value);
    } else if (numeric) {
      key.integer = pair != nullptr ? pair->GetInt() : 0;
    } else {
      key.folded = FoldCase(value);
    }
  }
  // The keys stay where they are and their indexes are sorted: moving a key's text at every
  // step of the merge was most of a long list's sort.
  std::vector<uint32_t> sorted(order.size());
  for (size_t k = 0; k < sorted.size(); ++k) sorted[k] = static_cast<uint32_t>(k);
  std::stable_sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
    if (percent) return keys[a].decimal > keys[b].decimal;
    if (numeric) return keys[a].integer < keys[b].integer;
    return keys[a].folded < keys[b].folded;
  });
  std::vector<size_t> positions(order.size());
  for (size_t k = 0; k < sorted.size(); ++k) positions[k] = order[sorted[k]];
  order = std::move(positions);
}

// The column a text sort of `column` compares ("status" compares the pair "status_sort").
TString ComparedColumn(const TString& column, bool numeric) {
  return !numeric && column == "status" ? TString("status_sort") : column;
}

// Sorts one group by the column and flag of its first row. A stable sort, so equal rows keep
// the order the data operation gave them.
void SortGroup(std::vector<const TSortRow*>& rows) {
  if (rows.size() < 2) return;
  const TSortRow& first = *rows.front();
  const TString column = ComparedColumn(first.column, first.numeric);
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  SortByColumn(order, first.column.View(), first.numeric, [&](size_t i) {
    return rows[i]->record.FindNth(column.CStr(), 0);
  });
  std::vector<const TSortRow*> sorted(rows.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = rows[order[i]];
  rows = std::move(sorted);
}

// The records move from the rows into the result: a page's rows are its bulk, and copying
// them was most of a large list's cost.
void ReplaceRecords(const std::vector<const TSortRow*>* groups, size_t count,
                    TNameValueList& result) {
  TPropertyRecordList& records = result.GetRecords();
  records.RemoveAll();
  for (size_t g = 0; g < count; ++g) {
    // The rows belong to the caller's non-const array (see SortRowsByStatus).
    for (const TSortRow* row : groups[g]) {
      records.AddTail(std::move(const_cast<TSortRow*>(row)->record));
    }
  }
}

}  // namespace

void MakePercentBar(int percent, TString& html) {
  std::string cells;
  for (int i = 0; i < 20; ++i) {
    cells += "<td bgcolor=";
    cells += percent > 5 * i ? "\"#404080\"" : "\"#ffffff\"";
    cells += " width=\" 5%\">";
  }
  html += TString(std::move(cells));
}

bool CheckPortValue(const TNameValue* pair, std::string_view label, int& port, TString& error) {
  if (pair == nullptr) return false;
  TString value = pair->GetValue();
  value.Trim();
  if (value.IsEmpty()) return true;
  if (IsAllDigits(value.CStr())) {
    // Digits beyond the int range cannot be stored; they fail like any other bad value.
    long long number = 0;
    for (const char c : value.View()) {
      number = std::min(number * 10 + (c - '0'),
                        static_cast<long long>(std::numeric_limits<int>::max()) + 1);
    }
    if (number <= std::numeric_limits<int>::max()) {
      port = static_cast<int>(number);
      if (number < 65536) return true;
    }
  }
  error.Format("Invalid %s entered", std::string(label).c_str());
  return false;
}

void FillSelectList(TTemplateLoopRow& variables, const TNameValueList& result,
                    std::string_view loopName, std::string_view firstField,
                    std::string_view secondField, std::string_view firstVariable,
                    std::string_view secondVariable, const TPtrArray<TString>& selected) {
  FillSelectLoop(variables, result, loopName, firstField, secondField, firstVariable,
                 secondVariable, [&](std::string_view value) {
                   return std::any_of(selected.begin(), selected.end(),
                                      [&](const TString& s) { return s.View() == value; });
                 });
}

void FillSelectListById(TTemplateLoopRow& variables, const TNameValueList& result,
                        std::string_view loopName, std::string_view firstField,
                        std::string_view secondField, std::string_view firstVariable,
                        std::string_view secondVariable, std::string_view selected) {
  FillSelectLoop(variables, result, loopName, firstField, secondField, firstVariable,
                 secondVariable,
                 [&](std::string_view value) { return !selected.empty() && value == selected; });
}

void AddRecordsSorted(std::vector<TPropertyRecord>& records, const char* column,
                      TNameValueList& result) {
  if (*column == '\0') {
    for (const TPropertyRecord& record : records) result.GetRecords().AddTail(record);
    return;
  }
  TPtrArray<TSortRow> rows;
  for (TPropertyRecord& record : records) {
    TSortRow row;
    row.column = column;
    row.record = std::move(record);
    rows.Add(std::move(row));
  }
  SortRecordRows(rows, result);
}

void SortRecordRows(TPtrArray<TSortRow>& rows, TNameValueList& result) {
  std::vector<const TSortRow*> all;
  all.reserve(static_cast<size_t>(rows.GetCount()));
  for (const TSortRow& row : rows) all.push_back(&row);
  SortGroup(all);
  ReplaceRecords(&all, 1, result);
}

void SortRowsByStatus(TPtrArray<TSortRow>& rows, std::string_view statusField,
                      TNameValueList& result, bool group) {
  enum { kAlarm, kFailed, kRest, kGroups };
  std::vector<const TSortRow*> groups[kGroups];
  const std::string field(statusField);
  for (const TSortRow& row : rows) {
    int index = kRest;
    const TNameValue* status = group ? row.record.FindNth(field.c_str(), 0) : nullptr;
    if (status != nullptr) {
      const int value = status->GetInt();
      index = value == 3 ? kAlarm : value == 2 ? kFailed : kRest;
    }
    groups[index].push_back(&row);
  }
  for (auto& g : groups) SortGroup(g);
  ReplaceRecords(groups, kGroups, result);
}

std::vector<int> StatusSortOrder(const std::vector<TStatusSortRow>& rows, const TString& column,
                                 bool numeric, bool group) {
  enum { kAlarm, kFailed, kRest, kGroups };
  std::vector<size_t> groups[kGroups];
  for (size_t i = 0; i < rows.size(); ++i) {
    const int status = rows[i].statusSort;
    groups[!group ? kRest : status == 3 ? kAlarm : status == 2 ? kFailed : kRest].push_back(i);
  }
  const bool statusText = !numeric && column == "status";
  std::vector<TNameValue> statusPairs;
  if (statusText) {
    statusPairs.reserve(rows.size());
    for (const TStatusSortRow& row : rows) statusPairs.emplace_back(TString(), row.statusSort);
  }
  std::vector<int> order;
  order.reserve(rows.size());
  for (auto& g : groups) {
    SortByColumn(g, column.View(), numeric, [&](size_t i) -> const TNameValue* {
      return statusText ? &statusPairs[i] : rows[i].value;
    });
    for (const size_t i : g) order.push_back(static_cast<int>(i));
  }
  return order;
}

bool IsValidMacAddress(std::string_view text) {
  static constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % 3 == 2) {
      if (text[i] != '-') return false;
    } else if (!IsHexDigit(text[i])) {
      return false;
    }
  }
  return true;
}

bool IsAllDigits(const char* text) {
  if (text == nullptr) return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

void AppendFirstLine(std::string_view text, TString& out) {
  size_t end = text.find("\r\n");
  if (end == std::string_view::npos) end = text.find('\n');
  out += TString(text.substr(0, end));
}

}  // namespace ov
