#include "testing/TGsmPeer.h"

#include <fstream>
#include <sstream>

#include "testing/WaitUntil.h"

namespace ov {

namespace {

// "x<hex>" back to its bytes.
std::string Unhex(const std::string& field) {
  std::string bytes;
  for (size_t i = 1; i + 1 < field.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace

TGsmPeer::TGsmPeer() : TGsmPeer(TOptions{}) {}

TGsmPeer::TGsmPeer(const TOptions& options)
    : TScriptedPeer("gsm", "", "", StartArguments(options)) {
  Start();
}

std::vector<std::string> TGsmPeer::StartArguments(const TOptions& options) {
  std::vector<std::string> arguments;
  if (!options.pin.empty()) {
    arguments.push_back("--pin");
    arguments.push_back(options.pin);
  }
  if (options.cmsError != 0) {
    arguments.push_back("--cms-error");
    arguments.push_back(std::to_string(options.cmsError));
  }
  if (options.silent) arguments.push_back("--silent");
  return arguments;
}

std::vector<std::vector<std::string>> TGsmPeer::Records(const std::string& kind) const {
  std::vector<std::vector<std::string>> records;
  std::ifstream log(GetWorkDir() + "/received.log");
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first != kind) continue;
    std::vector<std::string> record;
    for (std::string field; fields >> field;) record.push_back(Unhex(field));
    records.push_back(record);
  }
  return records;
}

std::vector<std::string> TGsmPeer::Commands() const {
  std::vector<std::string> commands;
  for (const auto& record : Records("command")) commands.push_back(record.at(0));
  return commands;
}

std::vector<TGsmPeer::TMessage> TGsmPeer::Messages() const {
  std::vector<TMessage> messages;
  for (const auto& record : Records("message")) messages.push_back({record.at(0), record.at(1)});
  return messages;
}

bool TGsmPeer::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return Messages().size() >= count; }, timeout,
                   std::chrono::milliseconds(20));
}

}  // namespace ov
