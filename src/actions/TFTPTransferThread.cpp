#include "actions/TFTPTransferThread.h"

#include <chrono>
#include <utility>
#include <vector>

#include "clients/TFtpClient.h"

namespace ov {

namespace {

constexpr std::chrono::milliseconds kConnectTimeout{30000};

}  // namespace

TFTPTransferThread::TFTPTransferThread(TThreadRegistry::TTicket ticket,
                                       std::function<bool()> running, TLog log)
    : platform::Thread("FTP transfer"),
      m_ticket(std::move(ticket)),
      m_running(std::move(running)),
      m_log(std::move(log)) {
  SetAutoDelete(true);
}

TFTPTransferThread::~TFTPTransferThread() = default;

void TFTPTransferThread::AddFile(const TRefPtr<TMailPart>& part) {
  if (part) m_files.Add(part);
}

void TFTPTransferThread::SplitHostField(const TString& field, TString& host, TString& directory) {
  const std::string_view text = field.View();
  std::size_t separator = text.find('\\');
  if (separator == std::string_view::npos) separator = text.find('/');
  if (separator == std::string_view::npos) {
    host = field;
    directory = "";
    return;
  }
  host = TString(text.substr(0, separator));
  directory = TString(text.substr(separator + 1));
}

void TFTPTransferThread::Run() {
  try {
    Transfer();
  } catch (...) {
    m_log(TString::Formatted("Failed to send file to host %s via FTP", m_host.CStr()));
  }
}

int TFTPTransferThread::Transfer() {
  TString host;
  TString directory;
  SplitHostField(m_host, host, directory);
  std::vector<TFtpClient::TUploadFile> files;
  for (int i = 0; i < m_files.GetCount(); ++i) {
    const TRefPtr<TMailPart>& part = m_files[i];
    files.push_back({part->GetFileName(), &part->GetData()});
  }
  // A port that does not fit is no port: the connection fails like one that is refused.
  const uint16_t port = m_port <= 0xFFFF ? static_cast<uint16_t>(m_port) : 0;
  const std::function<bool()> abort = [this] { return !m_running(); };
  TFtpClient client;
  switch (client.Upload(host, port, m_user, m_password, directory, files, abort,
                        kConnectTimeout)) {
    case TFtpClient::TUploadResult::kSent:
      m_log(TString::Formatted("File sent to host host %s via FTP", m_host.CStr()));
      return 0;
    case TFtpClient::TUploadResult::kInvalidDirectory:
      m_log(TString::Formatted("Failed to send file to host %s via FTP, invalid directory %s",
                               m_host.CStr(), directory.CStr()));
      return -1;
    case TFtpClient::TUploadResult::kFailed:
      break;
  }
  m_log(TString::Formatted("Failed to send file to host %s via FTP", m_host.CStr()));
  return -1;
}

}  // namespace ov
