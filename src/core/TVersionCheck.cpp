#include "core/TVersionCheck.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"

namespace ov {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Tokens at every '=', CR and LF, each trimmed; empty ones dropped.
std::vector<std::string_view> SplitTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '=' || text[i] == '\r' || text[i] == '\n') {
      const std::string_view token = Trim(text.substr(start, i - start));
      if (!token.empty()) tokens.push_back(token);
      start = i + 1;
    }
  }
  return tokens;
}

// atoi's reading (blanks, a sign, digits), clamped instead of overflowing.
int ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

TVersionCheck::TVersionCheck(TClientMaker makeClient, const TString& updateHost,
                             const TString& proxyHost, uint32_t proxyPort)
    : m_makeClient(std::move(makeClient)),
      m_updateHost(updateHost),
      m_proxyHost(proxyHost),
      m_proxyPort(proxyPort) {}

void TVersionCheck::ParseVersion(const TString& text, int& major, int& minor, int& build) {
  major = minor = build = 0;
  const std::string_view view = text.View();
  const size_t dot = view.find('.');
  if (dot == std::string_view::npos) return;
  major = ReadNumber(view.substr(0, dot));
  const std::string_view rest = view.substr(dot + 1);
  const size_t second = rest.find('.');
  if (second == std::string_view::npos) {
    minor = ReadNumber(rest);
  } else {
    minor = ReadNumber(rest.substr(0, second));
    build = ReadNumber(rest.substr(second + 1));
  }
}

int64_t TVersionCheck::ComparisonValue(const TString& version) {
  int major = 0;
  int minor = 0;
  int build = 0;
  ParseVersion(version, major, minor, build);
  return int64_t{100} * major + int64_t{10} * minor + build;
}

bool TVersionCheck::ParseUpdateHost(const TString& setting, TString& host, uint32_t& port) {
  const std::string_view text = Trim(setting.View());
  if (text.empty()) return false;
  std::string_view name = text;
  std::string_view portText;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    name = text.substr(0, close + 1);
    const std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      portText = after.substr(1);
      if (portText.empty()) return false;
    }
  } else {
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      name = text.substr(0, colon);
      portText = text.substr(colon + 1);
      if (portText.empty()) return false;
    }
  }
  if (name.empty() || name == "[]") return false;
  uint32_t value = kDefaultPort;
  if (!portText.empty()) {
    if (portText.size() > 5) return false;
    value = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
  }
  host = TString(name);
  port = value;
  return true;
}

bool TVersionCheck::IsWebLink(std::string_view url) {
  std::string_view rest;
  if (StartsWithIgnoreCase(url, "http://")) {
    rest = url.substr(7);
  } else if (StartsWithIgnoreCase(url, "https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

bool TVersionCheck::ReadAnswer(std::string_view answer, TString& message, TString& note,
                               TString& downloadLink, TString& releaseNoteLink, bool& failed) {
  const size_t bodyStart = FindIgnoreCase(answer, "<body>");
  if (bodyStart == std::string_view::npos) return false;
  std::string_view body = answer.substr(bodyStart + 6);
  const size_t bodyEnd = FindIgnoreCase(body, "</body>");
  if (bodyEnd == std::string_view::npos) return false;
  body = Trim(body.substr(0, bodyEnd));

  const std::vector<std::string_view> tokens = SplitTokens(body);
  failed = false;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string_view key = tokens[i];
    const std::string_view value = tokens[i + 1];
    if (key == "CURRENT_VERSION") {
      const TString published(value);
      if (ComparisonValue(TString(kProgramVersion)) < ComparisonValue(published)) {
        // The published version lands inside the note's markup.
        const TString shown = XmlEscape(published);
        note.Format("<u>New version found, current version: <b>%s</b>, new version: <b>%s</b></u>",
                    kProgramVersion, shown.CStr());
      }
    } else if (key == "MESSAGE") {
      message += TString(value);
      message += '\n';
    } else if (key == "DOWNLOAD_LINK") {
      if (IsWebLink(value)) downloadLink = TString(value);
    } else if (key == "RELEASENOTE_LINK") {
      if (IsWebLink(value)) releaseNoteLink = TString(value);
    } else {
      continue;
    }
    ++i;  // the walk goes on after the value
  }
  return !note.IsEmpty();
}

bool TVersionCheck::CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                                       TString& releaseNoteLink, bool& failed) const {
  TString host;
  uint32_t port = 0;
  if (!ParseUpdateHost(m_updateHost, host, port)) {
    failed = true;
    return false;
  }
  std::unique_ptr<IWinHttpClient> client = m_makeClient ? m_makeClient() : nullptr;
  if (!client || !client->Open(m_proxyHost, m_proxyPort) ||
      !client->Connect(host, port, TString(), TString()) ||
      !client->SendRequest(IWinHttpClient::kGet, kPath)) {
    failed = true;
    return false;
  }
  const int status = client->GetStatusCode();
  if (status >= 400 && status <= 599) {
    failed = true;
    return false;
  }
  TString answer;
  if (!client->ReadResponse(answer)) {
    failed = true;
    return false;
  }
  return ReadAnswer(answer.View(), message, note, downloadLink, releaseNoteLink, failed);
}

}  // namespace ov
