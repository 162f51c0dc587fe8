#include "foundation/Escaping.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ov {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Windows-1252 bytes 0x80-0x9F as code points; 0 where the code page assigns nothing.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr uint32_t kReplacementChar = 0xFFFD;

uint32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    uint32_t cp = kCp1252High[byte - 0x80];
    return cp == 0 ? kReplacementChar : cp;
  }
  return byte;
}

// Length of the valid UTF-8 sequence at text[pos] (its code point in *cp), or 0 when the byte
// does not start one. Overlong forms, surrogates and values above U+10FFFF are not valid.
size_t Utf8SequenceAt(std::string_view text, size_t pos, uint32_t* cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const size_t left = text.size() - pos;
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  const auto cont = [&](size_t i) { return i < left && (byte(i) & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (!cont(1)) return 0;
    *cp = ((b0 & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    const unsigned char b1 = byte(1);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogate
    *cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    const unsigned char b1 = byte(1);
    if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
    if (b0 == 0xF4 && b1 > 0x8F) return 0;  // above U+10FFFF
    *cp =
        ((b0 & 0x07u) << 18) | ((b1 & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
    return 4;
  }
  return 0;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Characters an XML 1.0 document may hold.
bool IsXmlChar(uint32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  return cp <= 0x10FFFF;
}

void AppendCharRef(uint32_t cp, std::string* out) {
  if (cp == kReplacementChar) {
    out->append("&#xFFFD;");
    return;
  }
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "&#%u;", static_cast<unsigned>(cp));
  out->append(buffer, static_cast<size_t>(n));
}

// Decodes the entity or character reference that starts with the '&' at text[pos]; returns
// its length, or 0 when there is none (the '&' then stands for itself).
size_t DecodeReferenceAt(std::string_view text, size_t pos, std::string* out) {
  const size_t semicolon = text.find(';', pos + 1);
  if (semicolon == std::string_view::npos || semicolon - pos > 12) return 0;
  const std::string_view name = text.substr(pos + 1, semicolon - pos - 1);
  static const struct {
    std::string_view name;
    uint32_t cp;
  } kEntities[] = {{"amp", '&'},
                   {"lt", '<'},
                   {"gt", '>'},
                   {"quot", '"'},
                   {"apos", '\''},
                   // Written by older versions for the Windows-1252 quotation marks.
                   {"lsquo", 0x2018},
                   {"rsquo", 0x2019}};
  for (const auto& entity : kEntities) {
    if (name == entity.name) {
      AppendUtf8(entity.cp, out);
      return semicolon - pos + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  uint32_t cp = 0;
  for (char c : digits) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 0;
    }
    cp = cp * (hex ? 16 : 10) + digit;
    if (cp > 0x10FFFF) break;
  }
  AppendUtf8(IsXmlChar(cp) ? cp : kReplacementChar, out);
  return semicolon - pos + 1;
}

}  // namespace

// --- HTML ------------------------------------------------------------------------------------

namespace {

// The bytes HtmlEscapeAppend's switch handles; the others are passed over by one table look-up.
constexpr auto kMarked = [] {
  std::array<bool, 256> marked{};
  for (const unsigned char c : {'&', '<', '>', '"', '\'', '\0'}) marked[c] = true;
  return marked;
}();

#if defined(__SSE2__)
// Bit k set where byte k of the 16 at p is one of kMarked.
unsigned MarkedMask(__m128i v) {
  __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8('&'));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// The place of the first byte of kMarked in p[i, n); n when there is none. Most values hold
// none, and a page of a thousand rows asks this of ten thousand values: where the processor
// compares sixteen bytes at once it does (the last part of a text overlapping the one before,
// and 8 to 15 bytes as two overlapping halves), so no byte outside the text is read.
size_t NextMarked(const char* p, size_t n, size_t i) {
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const unsigned mask = MarkedMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  if (i < n && n >= 16) {
    // The last 16 bytes; the bits of bytes before i are shifted out.
    const unsigned mask =
        MarkedMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))) >>
        (16 - (n - i));
    return mask != 0 ? i + static_cast<size_t>(__builtin_ctz(mask)) : n;
  }
  if (n - i >= 8) {
    // Bytes i to i+7 in the low half, the last eight in the high half.
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8));
    const unsigned mask = MarkedMask(_mm_unpacklo_epi64(low, high));
    if ((mask & 0xFFu) != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    return (mask >> 8) != 0 ? n - 8 + static_cast<size_t>(__builtin_ctz(mask >> 8)) : n;
  }
#endif
  for (; i < n; ++i) {
    if (kMarked[static_cast<unsigned char>(p[i])]) return i;
  }
  return n;
}

}  // namespace

bool HtmlEscapeAppend(std::string_view text, std::string& out) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = NextMarked(p, n, 0);
  // Runs without a markup character are copied whole: most values hold none.
  if (i == n) {
    out.append(text);
    return false;
  }
  size_t from = 0;
  bool zero = false;
  for (; i < n; i = NextMarked(p, n, i + 1)) {
    std::string_view entity;
    switch (p[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&#39;";
        break;
      default:  // a zero byte, copied like any other
        zero = true;
        continue;
    }
    out.append(p + from, i - from);
    out.append(entity);
    from = i + 1;
  }
  out.append(p + from, n - from);
  return zero;
}

TString HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  HtmlEscapeAppend(text, out);
  return TString(std::move(out));
}

TString HtmlEscapeLines(std::string_view in) {
  // Line by line through the one HTML escape; a lone CR is no line break and stays.
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = in.find('\n', start);
    std::string_view line = in.substr(start, feed == std::string_view::npos ? feed : feed - start);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    out += HtmlEscape(line).Str();
    if (feed == std::string_view::npos) break;
    out += "<br>";
    start = feed + 1;
  }
  return TString(std::move(out));
}

// --- XML -------------------------------------------------------------------------------------

TString XmlEscape(const TString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.GetLength()));
  for (char c : text.View()) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return TString(std::move(out));
}

TString XmlUnescape(std::string_view text) {
  static constexpr struct {
    std::string_view entity;
    char c;
  } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    bool decoded = false;
    if (text[pos] == '&') {
      for (const auto& e : kEntities) {
        if (text.substr(pos, e.entity.size()) == e.entity) {
          out += e.c;
          pos += e.entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[pos++];
  }
  return TString(std::move(out));
}

TString EscapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t pos = 0; pos < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    switch (c) {
      case '&':
        out += "&amp;";
        ++pos;
        continue;
      case '<':
        out += "&lt;";
        ++pos;
        continue;
      case '>':
        out += "&gt;";
        ++pos;
        continue;
      case '"':
        out += "&quot;";
        ++pos;
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      if (c == '\t' || c == '\r' || c == '\n') out.push_back(static_cast<char>(c));
      ++pos;  // other control bytes have no place in the file
      continue;
    }
    uint32_t cp = 0;
    const size_t length = Utf8SequenceAt(text, pos, &cp);
    if (length == 0) {
      AppendCharRef(Cp1252ToCodePoint(c), &out);
      ++pos;
    } else if (!IsXmlChar(cp)) {
      AppendCharRef(kReplacementChar, &out);  // U+FFFE and U+FFFF are not XML characters
      pos += length;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return TString(std::move(out));
}

TString DecodeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (c == '&') {
      const size_t length = DecodeReferenceAt(text, pos, &out);
      if (length != 0) {
        pos += length;
        continue;
      }
      out.push_back('&');
      ++pos;
      continue;
    }
    uint32_t cp = 0;
    const size_t length = Utf8SequenceAt(text, pos, &cp);
    if (length == 0) {
      AppendUtf8(Cp1252ToCodePoint(static_cast<unsigned char>(c)), &out);
      ++pos;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return TString(std::move(out));
}

// --- URLs ------------------------------------------------------------------------------------

TString UrlEncodeValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0f];
    }
  }
  return TString(std::move(out));
}

TString UrlEncodeReserved(const TString& text) {
  static const char kReserved[] = ";/?:@&=+$,<>#%\"{}|\\^[]`";
  std::string out;
  out.reserve(text.Str().size());
  for (const char c : text.Str()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool encode = byte <= 0x20 || byte == 0x7F ||
                        (byte < 0x80 && std::strchr(kReserved, c) != nullptr && c != '\0');
    if (encode) {
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return TString(std::move(out));
}

TString UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return TString(std::move(out));
}

std::string UrlEncodePath(std::string_view path) {
  std::string out;
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7f || c == '#' || c == '%' || c == '"' || c == '<' || c == '>' ||
        c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// --- Scripts and shells ----------------------------------------------------------------------

TString ScriptStringEscape(std::string_view text) {
  static constexpr std::string_view kKept = " _,.-:;!?()*+@#$%^~|{}[]";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (IsAsciiAlnum(c) || kKept.find(c) != std::string_view::npos) {
      out += c;
    } else if (byte >= 0x80) {
      // U+2028 and U+2029 end a line inside a script string in older engines.
      if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
           static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
        out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 2;
      } else {
        out += c;
      }
    } else {
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0f];
    }
  }
  return TString(std::move(out));
}

TString QuoteForShell(const TString& text) {
  std::string out = "'";
  for (const char c : text.Str()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return TString(std::move(out));
}

// --- UTF-8 -----------------------------------------------------------------------------------

std::string CutUtf8(std::string_view text, size_t length) {
  if (text.size() <= length) return std::string(text);
  size_t end = length;
  const auto continuation = [&](size_t i) { return (text[i] & 0xC0) == 0x80; };
  if (continuation(end)) {
    size_t start = end;
    while (start > 0 && continuation(start - 1) && end - start < 3) --start;
    // `start - 1` is the lead byte of the sequence that goes past the cut: drop it whole.
    if (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0xC0) {
      end = start - 1;
    }
  }
  return std::string(text.substr(0, end));
}

}  // namespace ov
