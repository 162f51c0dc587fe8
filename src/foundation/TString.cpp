#include "foundation/TString.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "foundation/AsciiCase.h"

namespace ov {

namespace {

constexpr std::string_view kBlanks = " \t\n\r";


// Walks a format once the way vsnprintf will and prints the class's misuse texts: a null string
// argument and a conversion character the class does not know. Nothing is estimated here; the
// caller measures the real output.
void CheckFormat(const char* format, va_list args) {
  static constexpr std::string_view kConversions = "cCdiouxXeEfFgGaAnpsS";
  static constexpr std::string_view kFlagsAndLengths = "-+ #'0123456789.hlLqjzt";
  va_list ap;
  va_copy(ap, args);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    // Flags, width, precision and length up to the conversion character.
    int longs = 0;
    bool wide = false;  // j, z, t, q, L: a 64-bit integer or a long double
    const char* q = p + 1;
    for (; *q != '\0'; ++q) {
      if (*q == '*') {
        (void)va_arg(ap, int);
        continue;
      }
      if (kFlagsAndLengths.find(*q) == std::string_view::npos) break;
      if (*q == 'l') ++longs;
      if (*q == 'j' || *q == 'z' || *q == 't' || *q == 'q' || *q == 'L') wide = true;
    }
    const char conv = *q;
    if (conv == '\0' || kConversions.find(conv) == std::string_view::npos) {
      // At the end of the format the text names the last character collected.
      std::printf("Unknown type %c in TString::Format constructor", conv == '\0' ? q[-1] : conv);
      std::fflush(stdout);
      if (conv == '\0') break;
      p = q;
      continue;
    }
    switch (conv) {
      case 'c':
      case 'C':
        (void)va_arg(ap, int);
        break;
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        if (wide || longs >= 2) {
          (void)va_arg(ap, long long);
        } else if (longs == 1) {
          (void)va_arg(ap, long);
        } else {
          (void)va_arg(ap, int);
        }
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (wide) {
          (void)va_arg(ap, long double);
        } else {
          (void)va_arg(ap, double);
        }
        break;
      case 's':
      case 'S':
        if (va_arg(ap, const void*) == nullptr) {
          std::printf("Null pointer in TString::Format constructor");
          std::fflush(stdout);
        }
        break;
      default:  // n, p
        (void)va_arg(ap, void*);
        break;
    }
    p = q;
  }
  va_end(ap);
}

}  // namespace

TString::TString(const char* text) : m_text(text != nullptr ? text : "") {}

TString::TString(const TString& other) : m_text(other.Text()) {}

TString::TString(TString&& other) noexcept
    : m_text(std::move(other.m_text)), m_mayHoldZero(other.m_mayHoldZero) {
  Measure();
  other.m_text.clear();
  other.m_mayHoldZero = false;
}

TString& TString::operator=(const char* text) {
  if (text == m_text.c_str()) return *this;
  if (text == nullptr) {
    m_text.clear();
  } else {
    // assign() copes with a text that lies inside this string's own buffer.
    m_text.assign(text, std::strlen(text));
  }
  m_mayHoldZero = false;
  return *this;
}

TString& TString::operator=(const TString& other) {
  if (this != &other) {
    m_text.assign(other.Text());
    m_mayHoldZero = false;
  }
  return *this;
}

TString& TString::operator=(TString&& other) noexcept {
  if (this != &other) {
    m_text = std::move(other.m_text);
    m_mayHoldZero = other.m_mayHoldZero;
    Measure();
    other.m_text.clear();
    other.m_mayHoldZero = false;
  }
  return *this;
}

void TString::Measure() {
  if (!m_mayHoldZero) return;
  m_text.resize(std::strlen(m_text.c_str()));
  m_mayHoldZero = false;
}

void TString::SetLength(int n) {
  const size_t length = n < 0 ? 0 : static_cast<size_t>(n);
  // Growing fills zero bytes that the caller then writes over.
  if (length > m_text.size()) m_mayHoldZero = true;
  m_text.resize(length, '\0');
}

TString& TString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

TString TString::Decimal(long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return TString(std::string_view(digits, static_cast<size_t>(end - digits)));
}

TString TString::Formatted(const char* format, ...) {
  TString result;
  va_list args;
  va_start(args, format);
  result.FormatV(format, args);
  va_end(args);
  return result;
}

TString& TString::FormatV(const char* format, va_list args) {
  if (format == nullptr) {
    m_text.clear();
    return *this;
  }
  CheckFormat(format, args);
  va_list measure;
  va_copy(measure, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // Built aside, so arguments that point into this string stay valid until the end.
  std::string result;
  if (needed > 0) {
    result.resize(static_cast<size_t>(needed));
    va_list out;
    va_copy(out, args);
    std::vsnprintf(result.data(), result.size() + 1, format, out);
    va_end(out);
  }
#pragma GCC diagnostic pop
  // A "%c" of 0 puts a zero byte into the text.
  m_mayHoldZero = result.find('\0') != std::string::npos;
  m_text = std::move(result);
  return *this;
}

TString TString::operator+(const char* other) const {
  TString result(*this);
  result += other;
  return result;
}

TString TString::operator+(const TString& other) const {
  TString result(*this);
  result += other;
  return result;
}

TString& TString::operator+=(const char* other) {
  if (other == nullptr) return *this;
  if (m_mayHoldZero) {
    // Copy first: other may point into this string, behind the zero the cut leaves.
    std::string tail(other);
    Measure();
    m_text += tail;
  } else {
    // append() copes with a text inside this string's own buffer.
    m_text.append(other);
  }
  return *this;
}

TString& TString::operator+=(const TString& other) {
  if (m_mayHoldZero || &other == this) {
    std::string tail(other.Text());
    Measure();
    m_text += tail;
  } else {
    m_text.append(other.Text());
  }
  return *this;
}

TString& TString::operator+=(char c) {
  Measure();
  m_text += c;
  if (c == '\0') m_mayHoldZero = true;
  return *this;
}

bool TString::operator==(const char* other) const {
  return other != nullptr && std::strcmp(m_text.c_str(), other) == 0;
}

bool TString::operator==(const TString& other) const { return Text() == other.Text(); }

void TString::MakeLower() {
  for (char& c : m_text) c = AsciiToLower(c);
}

void TString::Reverse() { std::reverse(m_text.begin(), m_text.end()); }

void TString::Replace(char from, char to) {
  std::replace(m_text.begin(), m_text.end(), from, to);
  if (to == '\0') m_mayHoldZero = true;
}

void TString::TrimLeft() {
  const size_t first = m_text.find_first_not_of(kBlanks);
  m_text.erase(0, first == std::string::npos ? m_text.size() : first);
}

void TString::TrimRight() {
  const size_t last = m_text.find_last_not_of(kBlanks);
  m_text.resize(last == std::string::npos ? 0 : last + 1);
}

void TString::Trim() {
  TrimLeft();
  TrimRight();
}

int TString::Find(const char* pattern, bool ignoreCase) const {
  if (pattern == nullptr) return -1;
  const size_t pos = ignoreCase ? FoldCase(m_text).find(FoldCase(pattern)) : m_text.find(pattern);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int TString::RFind(const char* pattern, bool ignoreCase) const {
  if (pattern == nullptr) return -1;
  const std::string text = ignoreCase ? FoldCase(m_text) : m_text;
  const std::string pat = ignoreCase ? FoldCase(pattern) : std::string(pattern);
  const size_t pos = text.rfind(pat);
  if (pos == std::string::npos) return -1;
  // Callers rely on this offset: the end of the occurrence plus one.
  return static_cast<int>(pos + pat.size() + 1);
}

TString TString::Range(int iStart, int iEnd) const {
  if (iStart == 0 && iEnd == 0) {
    Misuse("TString::Range iStart && iEnd = 0");
    return TString();
  }
  if (iStart != 0 && iEnd < iStart) {
    Misuse("TString::Range iEnd > iStart");
    return TString();
  }
  const int length = GetLength();
  iStart = std::clamp(iStart, 0, length);
  iEnd = std::clamp(iEnd, iStart, length);
  return TString(std::string_view(m_text).substr(static_cast<size_t>(iStart),
                                                 static_cast<size_t>(iEnd - iStart)));
}

TString TString::Range(int iEnd) const {
  if (iEnd > GetLength() + 1) Misuse("TString::Range iEnd larger than m_iLength");
  return Range(0, iEnd);
}

TString TString::Left(int n) const {
  if (n <= 0 || n >= GetLength()) return *this;
  return TString(std::string_view(m_text).substr(0, static_cast<size_t>(n)));
}

TString TString::Right(int n) const {
  if (n > GetLength() + 1) Misuse("TString::Right iCount larger than m_iLength");
  if (n <= 0 || n >= GetLength()) return *this;
  return TString(std::string_view(m_text).substr(m_text.size() - static_cast<size_t>(n)));
}

TString TString::Mask() const { return TString(std::string(m_text.size(), '*')); }

bool TString::IsNumeric() const {
  return std::all_of(m_text.begin(), m_text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void TString::MakeTokenList(TPtrArray<TString>* pList, const char* pDelimiter) const {
  if (pList == nullptr) {
    Misuse("TString::MakeTokenList pList == NULL");
    return;
  }
  if (pDelimiter == nullptr) {
    Misuse("TString::MakeTokenList pDelimiter == NULL");
    return;
  }
  TString copy(*this);
  copy.Trim();
  const std::string_view text = copy.View();
  const std::string_view delimiters(pDelimiter);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = text.find_first_not_of(delimiters, pos);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string_view::npos) end = text.size();
    pList->Add(TString(text.substr(start, end - start)));
    pos = end;
  }
}

void TString::MakeTokenList(TPtrArray<TString>* pList, const char* pString,
                            const char* pDelimiter) {
  if (pString == nullptr) {
    Misuse("TString::MakeTokenList pString == NULL");
    return;
  }
  TString(pString).MakeTokenList(pList, pDelimiter);
}

TString TString::TakeLine() { return TakeToken("\n"); }

TString TString::TakeToken(const char* delimiter) {
  if (delimiter == nullptr || *delimiter == '\0') return TString();
  const size_t pos = m_text.find(delimiter);
  if (pos == std::string::npos) return TString();
  TString token(std::string_view(m_text).substr(0, pos));
  m_text.erase(0, pos + 1);
  return token;
}

void TString::Misuse(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void RemoveDuplicateStrings(TPtrArray<TString>& strings) {
  for (int i = 0; i < strings.GetCount(); ++i) {
    for (int j = strings.GetCount() - 1; j > i; --j) {
      if (strings[j] == strings[i]) strings.RemoveAt(j);
    }
  }
}

}  // namespace ov
