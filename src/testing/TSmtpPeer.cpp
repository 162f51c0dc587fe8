#include "testing/TSmtpPeer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "testing/WaitUntil.h"

namespace ov {

TSmtpPeer::TSmtpPeer() : TSmtpPeer(TOptions{}) {}

TSmtpPeer::TSmtpPeer(const TOptions& options)
    : TScriptedPeer("exim", "", "", StartArguments(options)),
      m_maildir(options.maildirFolder.empty() ? GetWorkDir() + "/Maildir" : options.maildirFolder) {
  Start();
}

std::vector<std::string> TSmtpPeer::StartArguments(const TOptions& options) {
  std::vector<std::string> arguments;
  if (!options.maildirFolder.empty()) {
    arguments.push_back("--maildir-at");
    arguments.push_back(options.maildirFolder);
  } else if (options.maildir) {
    arguments.push_back("--maildir");
  }
  if (options.port != 0) {
    arguments.push_back("--port");
    arguments.push_back(std::to_string(options.port));
  }
  if (!options.netns.empty()) {
    arguments.push_back("--netns");
    arguments.push_back(options.netns);
  }
  for (const std::string& recipient : options.refusedRecipients) {
    arguments.push_back("--refuse-rcpt");
    arguments.push_back(recipient);
  }
  if (options.refuseNullSender) arguments.push_back("--refuse-null-sender");
  return arguments;
}

int TSmtpPeer::CountConnections() const {
  std::ifstream log(GetWorkDir() + "/log/mainlog");
  int count = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find("TCP/IP connection count") != std::string::npos) ++count;
  }
  return count;
}

std::vector<std::string> TSmtpPeer::DeliveredMails() const {
  // Maildir names begin with the delivery time, so their order is the order of delivery.
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const char* folder : {"/new", "/cur"}) {
    for (const auto& entry : std::filesystem::directory_iterator(m_maildir + folder, error)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  std::vector<std::string> mails;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    mails.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return mails;
}

bool TSmtpPeer::WaitForMails(size_t count, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return DeliveredMails().size() >= count; }, timeout,
                   std::chrono::milliseconds(20));
}

}  // namespace ov
