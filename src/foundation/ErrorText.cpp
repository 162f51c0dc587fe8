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
  switch (status) {
    case 100: return "OK to continue with request";
    case 101: return "Server has switched protocols in upgrade header";
    case 200: return "Request completed";
    case 201: return "Object created, reason = new URI";
    case 202: return "Async completion (TBS)";
    case 203: return "Partial completion";
    case 204: return "No info to return";
    case 205: return "Request completed, but clear form";
    case 206: return "Partial GET furfilled";
    case 300: return "Server couldn't decide what to return";
    case 301: return "Object permanently moved";
    case 302: return "Object temporarily moved";
    case 303: return "Redirection w/ new access method";
    case 304: return "if-modified-since was not modified";
    case 305: return "Redirection to proxy, location header specifies proxy to use";
    case 307: return "HTTP/1.1: keep same verb";
    case 400: return "Invalid syntax";
    case 401: return "Access denied";
    case 402: return "Payment required";
    case 403: return "Request forbidden";
    case 404: return "Object not found";
    case 405: return "Method is not allowed";
    case 406: return "No response acceptable to client found";
    case 407: return "Proxy authentication required";
    case 408: return "Server timed out waiting for request";
    case 409: return "User should resubmit with more info";
    case 410: return "The resource is no longer available";
    case 411: return "The server refused to accept request w/o a length";
    case 412: return "Precondition given in request failed";
    case 413: return "Request entity was too large";
    case 414: return "Request URI too long";
    case 415: return "Unsupported media type";
    case 500: return "Internal server error";
    case 501: return "Required not supported";
    case 502: return "Error response received from gateway";
    case 503: return "Temporarily overloaded";
    case 504: return "Timed out waiting for gateway";
    case 505: return "HTTP version not supported";
    default: return "Unknown error";
  }
}

}  // namespace ov
