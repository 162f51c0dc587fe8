#include "web/SocketRead.h"

#include <algorithm>
#include <string_view>

#include "foundation/AsciiCase.h"

namespace ov {
namespace {

// Content-Length must be plain digits; a sign, blanks inside or an overflow would make two
// parsers disagree on where the body ends.
bool ParseLength(std::string_view text, size_t* length) {
  if (text.empty()) return false;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (value > (static_cast<size_t>(1) << 40)) return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  *length = value;
  return true;
}

}  // namespace

SocketRead::TResult SocketRead::TakeRequest(std::string* pending, THttpRequest* request,
                                            const TBodyLimit& bodyLimit) {
  // Empty lines before a request line are ignored (some clients send CR LF after a POST body).
  size_t skip = 0;
  while (pending->size() >= skip + 2 && pending->compare(skip, 2, "\r\n") == 0) skip += 2;
  if (skip > 0) pending->erase(0, skip);

  request->Reset();
  size_t headerEnd = 0;
  const std::string_view data(*pending);
  switch (request->ParseHeaderBlock(data.substr(0, THttpRequest::kMaxHeaderBlock + 4), &headerEnd)) {
    case THttpRequest::TBlockResult::kIncomplete:
      return pending->size() > THttpRequest::kMaxHeaderBlock ? TResult::kTooLarge
                                                             : TResult::kNeedMore;
    case THttpRequest::TBlockResult::kMalformed:
      return TResult::kBadRequest;
    case THttpRequest::TBlockResult::kComplete:
      break;
  }
  if (headerEnd > THttpRequest::kMaxHeaderBlock + 4) return TResult::kTooLarge;
  if (request->FindHeader("Transfer-Encoding") != nullptr) return TResult::kUnsupported;

  size_t bodyLength = 0;
  bool haveLength = false;
  for (const TNameValue& f : request->m_headers) {
    // Header names compare without regard to case (RFC 9110).
    if (!EqualsIgnoreCase(f.GetName().View(), "Content-Length")) continue;
    size_t value = 0;
    if (!ParseLength(f.GetValue().View(), &value)) return TResult::kBadRequest;
    // Repeated Content-Length: only identical values are harmless.
    if (haveLength && value != bodyLength) return TResult::kBadRequest;
    bodyLength = value;
    haveLength = true;
  }
  // Refused before the body is read, so a client cannot make the server hold a large body
  // for a page that takes none.
  const size_t limit = bodyLimit ? std::min(bodyLimit(*request), THttpRequest::kMaxBody)
                                 : THttpRequest::kMaxBody;
  if (haveLength && bodyLength > limit) return TResult::kTooLarge;
  if (pending->size() - headerEnd < bodyLength) return TResult::kNeedMore;
  if (pending->size() == headerEnd + bodyLength && bodyLength > 0) {
    // The body is all that is left: take the buffer itself rather than a second copy.
    pending->erase(0, headerEnd);
    request->m_body.swap(*pending);
    pending->clear();
  } else {
    request->m_body.assign(*pending, headerEnd, bodyLength);
    pending->erase(0, headerEnd + bodyLength);
  }
  return TResult::kRequest;
}

}  // namespace ov
