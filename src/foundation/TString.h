// TString: the system's own character string, a value class over std::string with printf-like
// formatting, substrings, search, trimming, case and token operations. Misuse is not an error
// of the system: the class prints a diagnostic text to standard output and carries on; it
// never throws. Not thread-safe: a string belongs to one thread at a time. The length is kept:
// a copy measures the text again only after the buffer was handed out for writing (see
// m_mayHoldZero), so copies and moves of page values cost no strlen.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/TPtrArray.h"

namespace ov {

class TString {
 public:
  TString() = default;
  // A null pointer gives the empty string.
  TString(const char* text);  // NOLINT(google-explicit-constructor): the system's own literal form
  // The source text is measured again up to its first zero byte.
  TString(const TString& other);
  TString(TString&& other) noexcept;
  explicit TString(std::string_view text)
      : m_text(text), m_mayHoldZero(text.find('\0') != std::string_view::npos) {}
  explicit TString(std::string text)
      : m_text(std::move(text)), m_mayHoldZero(m_text.find('\0') != std::string::npos) {}
  // Not virtual: no class derives from the string, and a page holds millions of them.
  ~TString() = default;

  TString& operator=(const char* text);
  TString& operator=(const TString& other);
  TString& operator=(TString&& other) noexcept;

  // Makes the length n: a longer string is cut, a shorter one filled with zero bytes (the
  // filled part is then written through operator char* or operator[]).
  void SetLength(int n);
  // The number of characters.
  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }

  // Replaces the content with the formatted text. The result is measured and then formatted
  // once into a buffer of exactly its size, so no width or precision can overrun anything.
  // The arguments may point into this string's own text.
  TString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  TString& FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // The decimal digits of a number, as "%d" / "%u" / "%lld" print it, without a format.
  static TString Decimal(long long value);
  // A new string from a format, for expressions.
  static TString Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // Replaces the text by what `write` appends to the emptied buffer, whose room is kept: a
  // value rewritten for every row of a table takes no new block once it fits.
  // `write` returns whether the text it wrote may hold a zero byte.
  template <typename TWrite>
  void Rewrite(TWrite&& write) {
    m_text.clear();
    m_mayHoldZero = write(m_text);
  }

  // Access to the zero-terminated character buffer.
  operator char*() {  // NOLINT(google-explicit-constructor)
    m_mayHoldZero = true;
    return m_text.data();
  }
  operator const char*() const { return m_text.c_str(); }  // NOLINT(google-explicit-constructor)
  const char* CStr() const { return m_text.c_str(); }
  std::string_view View() const { return m_text; }
  const std::string& Str() const { return m_text; }
  // REQUIRES: 0 <= index <= GetLength() (the terminating zero may be read).
  char& operator[](int index) {
    m_mayHoldZero = true;
    return m_text.data()[index];
  }
  const char& operator[](int index) const { return m_text.c_str()[index]; }

  TString operator+(const char* other) const;
  TString operator+(const TString& other) const;
  TString& operator+=(const char* other);
  TString& operator+=(const TString& other);
  TString& operator+=(char c);

  // Byte-wise, case-sensitive comparison of the two texts (up to the first zero byte).
  bool operator==(const char* other) const;
  bool operator==(const TString& other) const;
  bool operator!=(const char* other) const { return !(*this == other); }
  bool operator!=(const TString& other) const { return !(*this == other); }
  // Byte-wise order (up to the first zero byte), so strings can key ordered containers.
  bool operator<(const TString& other) const { return Text() < other.Text(); }
  // The text up to its first zero byte.
  std::string_view Text() const {
    return m_mayHoldZero ? std::string_view(m_text.c_str()) : std::string_view(m_text);
  }

  void MakeLower();
  void Reverse();
  void Replace(char from, char to);
  // Blanks, tabs, line feeds and carriage returns.
  void TrimLeft();
  void TrimRight();
  void Trim();

  // Zero-based position of the first occurrence, -1 when absent or when pattern is null; an
  // empty pattern is found at 0.
  int Find(const char* pattern, bool ignoreCase = false) const;
  // The last occurrence, returned as the position of its first character plus the pattern's
  // length plus one (for one character: its position plus 2); -1 when absent.
  int RFind(const char* pattern, bool ignoreCase = false) const;

  // The characters from iStart up to but not including iEnd.
  TString Range(int iStart, int iEnd) const;
  TString Range(int iEnd) const;
  // The first / last n characters; 0 (or n at least the length) gives the whole string.
  TString Left(int n) const;
  TString Right(int n) const;
  // Same length, every character '*'.
  TString Mask() const;
  // True when every character is a decimal digit (also for the empty string).
  bool IsNumeric() const;

  // Splits a trimmed copy at every character of pDelimiter and appends the tokens to pList; a
  // run of delimiters separates like one, so no token is empty. The list is not emptied.
  void MakeTokenList(TPtrArray<TString>* pList, const char* pDelimiter) const;
  static void MakeTokenList(TPtrArray<TString>* pList, const char* pString, const char* pDelimiter);

  // Returns the text before the first line feed and removes it and the line feed from the
  // front; a carriage return before the line feed stays with the line. Without a line feed:
  // an empty string, and the string is unchanged.
  TString TakeLine();
  // The same up to the first occurrence of delimiter; only its first character is removed.
  TString TakeToken(const char* delimiter);

 private:
  static void Misuse(const char* text);
  // Cuts the text at its first zero byte (what appending and copying see).
  void Measure();

  std::string m_text;
  // Set while the text may hold a zero byte before its end: after SetLength or after the
  // buffer was handed out for writing, or when built from bytes that hold one. Clear, the
  // length of m_text is the length of the text.
  bool m_mayHoldZero = false;
};

inline TString operator+(const char* left, const TString& right) { return TString(left) + right; }

// Keeps the first occurrence of every string, in order (a mail's addresses, for one).
void RemoveDuplicateStrings(TPtrArray<TString>& strings);

}  // namespace ov

template <>
struct std::hash<ov::TString> {
  size_t operator()(const ov::TString& s) const noexcept {
    return std::hash<std::string_view>()(s.Text());
  }
};
