// Page utilities shared by every page module: the percentage bar, form-value checks, select
// lists, row sorting and small text helpers (escaping for HTML, URLs and scripts comes from
// foundation/Escaping.h, the days of a month from foundation's DaysInMonth). Pure functions
// without state; safe to call from any thread.
#pragma once

#include <string_view>
#include <vector>

#include "foundation/TNameValue.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "foundation/TTemplateLoopRow.h"
#include "web/TSortRow.h"

namespace ov {

// Appends 20 table cells that show `percent` as a bar: cell i is dark when percent > 5 * i.
// The cells are not closed, as the templates around them expect.
void MakePercentBar(int percent, TString& html);

// Validates an optional port field. No pair: false without a message. A value that is empty
// after trimming passes and leaves `port` alone; digits only give `port` and pass below 65536;
// anything else fails with "Invalid <label> entered" in `error`.
bool CheckPortValue(const TNameValue* pair, std::string_view label, int& port, TString& error);

// Adds the loop `loopName` for a select box: one row per record of `result`, with
// `firstVariable` = the record's `firstField` and, when the record's `secondField` is not
// empty, `secondVariable` = that value and, when it equals one of `selected` exactly,
// `secondVariable` + "_sel" = "selected". The values enter the variables unescaped and are
// escaped there, once. Missing fields read as empty.
void FillSelectList(TTemplateLoopRow& variables, const TNameValueList& result,
                    std::string_view loopName, std::string_view firstField,
                    std::string_view secondField, std::string_view firstVariable,
                    std::string_view secondVariable, const TPtrArray<TString>& selected);
// The same with one selected value; an empty `selected` selects nothing.
void FillSelectListById(TTemplateLoopRow& variables, const TNameValueList& result,
                        std::string_view loopName, std::string_view firstField,
                        std::string_view secondField, std::string_view firstVariable,
                        std::string_view secondVariable, std::string_view selected);

// Sorts the rows by their column and replaces the records of `result` with theirs in that
// order. Numeric uptime, downtime and unknown percentages sort descending as decimals, other
// numeric columns ascending as integers, text columns ascending ignoring case ("status"
// compares the pair "status_sort"). Rows that compare equal keep their order.
// The records move into `result`; the rows are left with empty records.
void SortRecordRows(TPtrArray<TSortRow>& rows, TNameValueList& result);
// Hands the records to `result` in the order of `column` (as texts, case ignored, as by
// SortRecordRows), or as they are for an empty column. The records are moved from.
void AddRecordsSorted(std::vector<TPropertyRecord>& records, const char* column,
                      TNameValueList& result);

// With `group` set, rows whose `statusField` is 3 (alarm) come first, then those with 2
// (failed), then the rest (any other value, or no such pair); without it all rows are one
// group. Each group is sorted as by SortRecordRows; the records of `result` are replaced by
// the rows' records, moved.
void SortRowsByStatus(TPtrArray<TSortRow>& rows, std::string_view statusField,
                      TNameValueList& result, bool group);

// The order SortRowsByStatus gives, for rows known by their status value (the pair it groups
// by, as a number) and their pair of the sort column (null when they have none) instead of
// by records: the rows' indexes in sorted order. The pairs must outlive the call.
struct TStatusSortRow {
  int statusSort = 0;
  const TNameValue* value = nullptr;
};
std::vector<int> StatusSortOrder(const std::vector<TStatusSortRow>& rows, const TString& column,
                                 bool numeric, bool group);

// Six pairs of hexadecimal digits (either case) separated by "-", after trimming blanks,
// tabs and line ends: "00-1a-2B-3c-4D-5e".
bool IsValidMacAddress(std::string_view text);

// False for null; true when every character is a decimal digit (also for the empty text).
bool IsAllDigits(const char* text);

// Appends the text before the first "\r\n" or, without one, before the first "\n"; the whole
// text when it has no line end.
void AppendFirstLine(std::string_view text, TString& out);

}  // namespace ov
