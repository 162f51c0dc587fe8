#include "web/THttpRequest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"

namespace ov {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Token characters of a method name (RFC 9110).
bool IsTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

bool THttpRequest::ParseRequestLine(std::string_view line) {
  const size_t firstBlank = line.find(' ');
  const size_t lastBlank = line.rfind(' ');
  if (firstBlank == std::string_view::npos || firstBlank == lastBlank) return false;
  const std::string_view method = line.substr(0, firstBlank);
  const std::string_view version = line.substr(lastBlank + 1);
  std::string_view target = TrimBlanks(line.substr(firstBlank + 1, lastBlank - firstBlank - 1));
  if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenChar)) return false;
  if (version.size() < 6 || version.substr(0, 5) != "HTTP/") return false;
  if (target.empty()) return false;
  for (char c : target) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  // A proxy-style absolute target ("http://host/path") names the same page as its path.
  if (target.size() > 7 && (EqualsIgnoreCase(target.substr(0, 7), "http://") ||
                            EqualsIgnoreCase(target.substr(0, 8), "https://"))) {
    const size_t slash = target.find('/', target.find("//") + 2);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  if (target.front() == '/') target.remove_prefix(1);
  m_method.assign(method);
  m_url.assign(target);
  // HTTP/1.0 knows no chunked replies; "HTTP/1.1" and any later version do.
  m_takesChunked = version.substr(5) >= "1.1";
  return true;
}

THttpRequest::TBlockResult THttpRequest::ParseHeaderBlock(std::string_view data, size_t* headerEnd) {
  const size_t end = data.find("\r\n\r\n");
  if (end == std::string_view::npos) return TBlockResult::kIncomplete;
  m_method.clear();
  m_url.clear();
  m_headers.DeleteData();
  m_takesChunked = false;
  const std::string_view block = data.substr(0, end + 2);  // every line ends with CR LF
  size_t pos = 0;
  bool first = true;
  while (pos < block.size()) {
    const size_t eol = block.find("\r\n", pos);
    const std::string_view line = block.substr(pos, eol - pos);
    pos = eol + 2;
    // A NUL or a lone CR/LF inside a line would let two parsers disagree on where a line ends.
    if (line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
      return TBlockResult::kMalformed;
    }
    if (first) {
      // The first line is the request line, whatever it contains (a ':' in the query too).
      if (!ParseRequestLine(line)) return TBlockResult::kMalformed;
      first = false;
      continue;
    }
    // Folded continuation lines are obsolete and ambiguous; refuse them.
    if (line.empty() || IsBlank(line.front())) return TBlockResult::kMalformed;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return TBlockResult::kMalformed;
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    if (name.empty()) return TBlockResult::kMalformed;
    AddHeader(name, TrimBlanks(line.substr(colon + 1)));
  }
  *headerEnd = end + 4;
  return TBlockResult::kComplete;
}

const TNameValue* THttpRequest::FindHeader(std::string_view name) const {
  for (const TNameValue& f : m_headers) {
    if (EqualsIgnoreCase(f.GetName().View(), name)) return &f;
  }
  return nullptr;
}

const TNameValue* THttpRequest::FindHeaderContaining(std::string_view text, int n) const {
  for (const TNameValue& f : m_headers) {
    if (ContainsIgnoreCase(f.GetName().View(), text) && n-- == 0) return &f;
  }
  return nullptr;
}

void THttpRequest::AddParams(const TNameValueList& pairs) {
  for (int i = 0; i < pairs.GetPairCount(); ++i) {
    m_params.AddPair(pairs.GetPair(i).GetName(), pairs.GetPair(i).GetValue());
  }
}

void THttpRequest::AddHeader(std::string_view name, std::string_view value) {
  m_headers.Add(TNameValue(TString(name), TString(value)));
}

void THttpRequest::Reset() {
  m_method.clear();
  m_url.clear();
  m_headers.DeleteData();
  m_body.clear();
  m_params.RemoveAll();
  m_context.Reset();
  m_takesChunked = false;
}

bool THttpRequest::FindToken(std::string_view name, std::string_view token,
                             std::string_view* params) const {
  for (const TNameValue& f : m_headers) {
    if (!EqualsIgnoreCase(f.GetName().View(), name)) continue;
    std::string_view rest = f.GetValue().View();
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      *params = std::string_view();
      const size_t semi = item.find(';');
      if (semi != std::string_view::npos) {
        *params = TrimBlanks(item.substr(semi + 1));
        item = item.substr(0, semi);
      }
      if (EqualsIgnoreCase(TrimBlanks(item), token)) return true;
    }
  }
  return false;
}

bool THttpRequest::AcceptsGzip() const {
  std::string_view params;
  if (!FindToken("Accept-Encoding", "gzip", &params)) return false;
  // "gzip;q=0" explicitly refuses gzip.
  if (params.size() >= 2 && AsciiToLower(params[0]) == 'q' && params[1] == '=') {
    const std::string q(TrimBlanks(params.substr(2)));
    return std::strtod(q.c_str(), nullptr) > 0.0;
  }
  return true;
}

bool THttpRequest::WantsClose() const {
  std::string_view params;
  return FindToken("Connection", "close", &params);
}

std::string THttpRequest::FormatHeaders() const {
  std::string out;
  out.reserve(256);
  auto append = [&out](const std::string& text) {
    for (char c : text) {
      if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
    }
  };
  for (const TNameValue& f : m_headers) {
    append(f.GetName().Str());
    if (!f.GetValue().IsEmpty()) {
      out += ": ";
      append(f.GetValue().Str());
    }
    out += "\r\n";
  }
  out += "\r\n";
  return out;
}

void THttpRequest::ParseQueryString(std::string_view url, TNameValueList* pairs) {
  const size_t q = url.find('?');
  std::string_view rest = q == std::string_view::npos ? url : url.substr(q + 1);
  while (true) {
    const size_t amp = rest.find('&');
    const std::string_view item = rest.substr(0, amp);
    const size_t eq = item.find('=');
    if (eq != std::string_view::npos) {
      pairs->AddPair(UrlDecode(item.substr(0, eq)), UrlDecode(item.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
}

void THttpRequest::ParseFormBody(std::string_view body, TNameValueList* pairs) {
  size_t pos = 0;
  while (pos < body.size()) {
    const size_t eq = body.find('=', pos);
    if (eq == std::string_view::npos) {
      pairs->AddPair(UrlDecode(body.substr(pos)), TString());
      return;
    }
    const size_t amp = body.find('&', eq + 1);
    const std::string_view value =
        body.substr(eq + 1, amp == std::string_view::npos ? std::string_view::npos : amp - eq - 1);
    pairs->AddPair(UrlDecode(body.substr(pos, eq - pos)), UrlDecode(value));
    if (amp == std::string_view::npos) return;
    pos = amp + 1;
  }
}

bool CopyUntilBoundary(std::string_view body, std::string_view boundary, std::string* part) {
  const size_t first = boundary.empty() ? std::string_view::npos : body.find(boundary);
  if (first == std::string_view::npos) {
    part->assign(body);
    return false;
  }
  const size_t start = first + boundary.size() - 1;
  const size_t second = body.find(boundary, start);
  if (second == std::string_view::npos) {
    part->assign(body.substr(start));
    return false;
  }
  part->assign(body.substr(start, second - start));
  return true;
}

}  // namespace ov
