// One parsed HTTP request: method, URL (without its leading "/"), header lines, body and the
// form parameters the routers collect, and the request's context (its session, found once).
// The same structure carries the header lines of a response. Owned and used by one
// connection thread at a time; not thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/TNameValue.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "web/THttpRequestContext.h"

namespace ov {

class THttpRequest {
 public:
  // Request line plus header lines; a longer block is refused rather than buffered without end.
  static constexpr size_t kMaxHeaderBlock = 64 * 1024;
  // The largest form the pages accept (an object import of 1,048,576 characters) plus room
  // for the rest of that form.
  static constexpr size_t kMaxBody = 1024 * 1024 + 64 * 1024;

  enum class TBlockResult { kIncomplete, kComplete, kMalformed };

  // Parses the header block at the front of `data`. On kComplete fills method, URL and headers
  // and sets `*headerEnd` to the offset just behind the blank line that ends the block.
  // kMalformed: a block that no HTTP/1.x client sends (no valid request line, a line without
  // ':', a NUL or bare CR/LF inside a line, a folded line).
  TBlockResult ParseHeaderBlock(std::string_view data, size_t* headerEnd);

  // First header whose name equals `name` without regard to case, or null.
  const TNameValue* FindHeader(std::string_view name) const;
  // The n-th (from 0) header whose name contains `text` without regard to case, or null.
  const TNameValue* FindHeaderContaining(std::string_view text, int n) const;
  // The n-th parameter whose name equals `name` exactly, or null.
  const TNameValue* FindParam(const char* name, int n) const { return m_params.FindNth(name, n); }
  // The first value of a parameter; false (and `text` unchanged) when it is absent.
  bool GetParamText(const char* name, TString& text) const {
    const TNameValue* pair = FindParam(name, 0);
    if (pair == nullptr) return false;
    text = pair->GetValue();
    return true;
  }
  // The leading decimal digits of a parameter's first value; `fallback` when it is absent.
  int GetParamInt(const char* name, int fallback = 0) const {
    const TNameValue* pair = FindParam(name, 0);
    return pair != nullptr ? pair->GetInt() : fallback;
  }
  // The n-th parameter whose name contains `text` (case-sensitive), or null.
  const TNameValue* FindParamContaining(const char* text, int n) const {
    return m_params.FindNthContaining(text, n);
  }
  void AddParams(const TNameValueList& pairs);
  // Appends a header line (of a response, or of a request a test builds).
  void AddHeader(std::string_view name, std::string_view value);
  void Reset();

  // True when the Accept-Encoding header names gzip with a weight above zero.
  bool AcceptsGzip() const;
  // True when the client asked to close the connection after the reply ("Connection: close").
  bool WantsClose() const;
  // True when the request line named HTTP/1.1 or later, whose clients read a chunked reply.
  bool TakesChunked() const { return m_takesChunked; }

  // Header lines as sent: "name: value" (or "name" alone when the value is empty) each ended
  // by CR LF, then one more CR LF. CR, LF and NUL never reach the peer from a name or value.
  std::string FormatHeaders() const;

  // The request's context: a cache of what its session check found, so it may be filled on
  // first use also through a const request (see THttpServer::GetRequestContext).
  THttpRequestContext& GetContext() const { return m_context; }

  // Both parsers URL-decode names and values ('+' a blank, "%hh" that byte).
  // Appends the parameters of a form body ("a=1&b=2"): an item without '=' takes the rest
  // of the body as its name with an empty value.
  static void ParseFormBody(std::string_view body, TNameValueList* pairs);
  // Appends the parameters of a URL's query (from its first '?', or the whole URL without
  // one); items without '=' are skipped.
  static void ParseQueryString(std::string_view url, TNameValueList* pairs);

  std::string m_method;
  std::string m_url;
  TPtrArray<TNameValue> m_headers;
  std::string m_body;  // bytes, NULs included
  TNameValueList m_params;

 private:
  mutable THttpRequestContext m_context;
  bool m_takesChunked = false;

  bool ParseRequestLine(std::string_view line);
  // Finds `token` in the comma-separated lists of every header named `name`; `*params`
  // receives what follows the token's ';'.
  bool FindToken(std::string_view name, std::string_view token, std::string_view* params) const;
};

// Cuts one part out of a multipart body: the part starts at the last character of the first
// occurrence of `boundary` and runs to the next occurrence. Returns false (with the body, or
// the bytes from the part's start to the end) when an occurrence is missing.
bool CopyUntilBoundary(std::string_view body, std::string_view boundary, std::string* part);

}  // namespace ov
