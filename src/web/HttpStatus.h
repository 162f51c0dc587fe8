// The status lines the web server and the pages answer with, written once so a reply can
// never carry a misspelt one.
#pragma once

namespace ov::http {

inline constexpr const char* kOk = "HTTP/1.1 200 OK";
inline constexpr const char* kMoved = "HTTP/1.1 302 Moved";
inline constexpr const char* kNotModified = "HTTP/1.1 304 Not Modified";
inline constexpr const char* kBadRequest = "HTTP/1.1 400 Bad Request";
inline constexpr const char* kForbidden = "HTTP/1.1 403 Forbidden";
inline constexpr const char* kNotFound = "HTTP/1.1 404 Not Found";
inline constexpr const char* kMethodNotAllowed = "HTTP/1.1 405 Method Not Allowed";
inline constexpr const char* kTooLarge = "HTTP/1.1 413 Payload Too Large";
inline constexpr const char* kMisdirected = "HTTP/1.1 421 Misdirected Request";
inline constexpr const char* kServerError = "HTTP/1.1 500 Internal Server Error";
inline constexpr const char* kNotImplemented = "HTTP/1.1 501 Not Implemented";
inline constexpr const char* kUnavailable = "HTTP/1.1 503 Service Unavailable";

}  // namespace ov::http
