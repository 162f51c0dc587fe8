#include "foundation/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace ov {

namespace {

TString MessageOf(int code) {
  char buffer[256];
  // The GNU form returns the text, which may or may not lie in buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return TString(text != nullptr ? text : "");
}

}  // namespace

TString ReplaceLineBreaks(TString text) {
  text.Replace('\r', ' ');
  text.Replace('\n', ' ');
  return text;
}

TString GetSystemErrorText() { return GetLastErrorText(errno); }

TString GetLastErrorText(int code) { return ReplaceLineBreaks(MessageOf(code)); }

TString GetSocketErrorText() { return GetLastErrorText(errno); }

TString GetWin32ErrorText() { return MessageOf(errno); }

TString GetHttpStatusText(int status) {
  static const struct {
    int status;
    const char* text;
  } kTexts[] = {
      {100, "OK to continue with request"},
      {101, "Server has switched protocols in upgrade header"},
      {200, "Request completed"},
      {201, "Object created, reason = new URI"},
      {202, "Async completion (TBS)"},
      {203, "Partial completion"},
      {204, "No info to return"},
      {205, "Request completed, but clear form"},
      {206, "Partial GET furfilled"},
      {300, "Server couldn't decide what to return"},
      {301, "Object permanently moved"},
      {302, "Object temporarily moved"},
      {303, "Redirection w/ new access method"},
      {304, "if-modified-since was not modified"},
      {305, "Redirection to proxy, location header specifies proxy to use"},
      {307, "HTTP/1.1: keep same verb"},
      {400, "Invalid syntax"},
      {401, "Access denied"},
      {402, "Payment required"},
      {403, "Request forbidden"},
      {404, "Object not found"},
      {405, "Method is not allowed"},
      {406, "No response acceptable to client found"},
      {407, "Proxy authentication required"},
      {408, "Server timed out waiting for request"},
      {409, "User should resubmit with more info"},
      {410, "The resource is no longer available"},
      {411, "The server refused to accept request w/o a length"},
      {412, "Precondition given in request failed"},
      {413, "Request entity was too large"},
      {414, "Request URI too long"},
      {415, "Unsupported media type"},
      {500, "Internal server error"},
      {501, "Required not supported"},
      {502, "Error response received from gateway"},
      {503, "Temporarily overloaded"},
      {504, "Timed out waiting for gateway"},
      {505, "HTTP version not supported"},
  };
  for (const auto& entry : kTexts) {
    if (entry.status == status) return entry.text;
  }
  return "Unknown error";
}

}  // namespace ov
