#include "clients/TOdbcConnection.h"

#include <string>
#include <utility>

namespace ov {

namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

TOdbcConnection::TOdbcConnection(TConnectionMaker makeConnection)
    : m_makeConnection(std::move(makeConnection)) {}

TOdbcConnection::~TOdbcConnection() { Close(); }

TString TOdbcConnection::BuildConnectString() const {
  return TString(platform::MakeOdbcConnectString(m_dataSource.View(), m_user.View(),
                                                 m_password.View()));
}

TString TOdbcConnection::AdjustStatement(const TString& statement) const {
  std::string text = statement.Str();
  while (!text.empty() && IsWhiteSpace(text.back())) text.pop_back();
  TString dbms = m_dbmsName;
  dbms.MakeLower();
  if (dbms == "access" && !text.empty() && text.back() == ';') {
    text.pop_back();
  }
  return TString(std::move(text));
}

void TOdbcConnection::SetError(const platform::OdbcError& error) {
  m_errorText = TString(platform::OdbcErrorLine(error, m_password.View()));
}

bool TOdbcConnection::Open(const TString& dataSource, const TString& secondName,
                           const TString& user, const TString& password) {
  m_errorText = "";
  Close();
  m_dataSource = dataSource;
  m_secondName = secondName;
  m_user = user;
  m_password = password;
  m_dbmsName = "";
  // Anything but a plain name would add attributes (DRIVER=, FILEDSN=) to the connect string.
  if (!platform::IsSafeOdbcLogon(m_dataSource.View(), m_user.View(), m_password.View())) {
    m_errorText = TString::Formatted("Not a valid data source name: %s", m_dataSource.CStr());
    return false;
  }
  if (!m_connection) {
    m_connection = m_makeConnection ? m_makeConnection() : platform::OdbcConnection::Create();
  }
  if (platform::OdbcError e = m_connection->Open(BuildConnectString().Str(), m_loginTimeout)) {
    SetError(e);
    return false;
  }
  std::string name;
  if (platform::OdbcError e = m_connection->GetDbmsName(&name)) {
    SetError(e);
    m_connection->Close();
    return false;
  }
  m_dbmsName = TString(std::move(name));
  m_connected = true;
  return true;
}

bool TOdbcConnection::Execute(const TString& statement) {
  m_errorText = "";
  if (!m_connected) {
    m_errorText = "Connection not open";
    return false;
  }
  if (platform::OdbcError e = m_connection->Execute(AdjustStatement(statement).Str(), {})) {
    SetError(e);
    return false;
  }
  return true;
}

bool TOdbcConnection::Close() {
  if (m_connected) {
    m_connection->Close();
    m_connected = false;
  }
  return true;
}

}  // namespace ov
