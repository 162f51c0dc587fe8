#include "web/HostNameCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>

#include "foundation/AsciiCase.h"
#include "platform/ComputerName.h"
#include "web/THttpSessionTable.h"

namespace ov {
namespace {

bool IsIpLiteral(std::string_view name) {
  std::string text(name);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.substr(1, text.size() - 2).c_str(), &v6) == 1;
  }
  in_addr v4{};
  return ::inet_pton(AF_INET, text.c_str(), &v4) == 1;
}

}  // namespace

std::string_view THostNameCheck::NamePart(std::string_view hostHeader) {
  std::string_view name = THttpSessionTable::TrimBlanks(hostHeader);
  if (!name.empty() && name.front() == '[') {
    const size_t close = name.find(']');
    return close == std::string_view::npos ? name : name.substr(0, close + 1);
  }
  name = name.substr(0, name.find(':'));
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

void THostNameCheck::AddNames(std::string_view commaList) {
  while (!commaList.empty()) {
    const size_t comma = commaList.find(',');
    const std::string_view item = THttpSessionTable::TrimBlanks(commaList.substr(0, comma));
    commaList = comma == std::string_view::npos ? std::string_view() : commaList.substr(comma + 1);
    std::string name = FoldCase(item);
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (!name.empty()) m_names.push_back(std::move(name));
  }
}

void THostNameCheck::AddMachineNames() {
  std::string name;
  if (platform::GetComputerName(name) || name.empty()) return;
  AddNames(name);
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) AddNames(std::string_view(name).substr(0, dot));
}

bool THostNameCheck::IsAllowed(std::string_view hostHeader) const {
  const std::string_view name = NamePart(hostHeader);
  if (name.empty()) return false;
  if (IsIpLiteral(name) || EqualsIgnoreCase(name, "localhost")) return true;
  const std::string lowered = FoldCase(name);
  return std::find(m_names.begin(), m_names.end(), lowered) != m_names.end();
}

}  // namespace ov
