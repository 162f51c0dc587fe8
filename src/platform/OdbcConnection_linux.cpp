#include "platform/OdbcConnection.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef OV_ODBC_DRIVER_DIR
#define OV_ODBC_DRIVER_DIR "/usr/lib/odbc"
#endif

namespace ov::platform {

namespace {

bool Succeeded(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA;
}

// Every diagnostic record of the handle; a call that failed without any gets a text of its own.
OdbcError Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const char* call,
                      SQLRETURN returnCode = SQL_ERROR) {
  std::string states;
  std::string text;
  for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE; ++record) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc =
        SQLGetDiagRec(type, handle, record, state, &native, message, sizeof(message), &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      break;
    }
    if (!states.empty()) {
      states += ' ';
      text += '\n';
    }
    states += reinterpret_cast<const char*>(state);
    text += reinterpret_cast<const char*>(message);
  }
  if (text.empty()) {
    text = std::string(call) + " failed";
  }
  return OdbcError(states, text, returnCode);
}

// Reads column 1 of the fetched row in the C type; false with the diagnostics in error.
// *isNull tells an SQL NULL.
bool GetFixed(SQLHSTMT stmt, SQLSMALLINT cType, void* target, SQLLEN size, bool* isNull,
              OdbcError* error) {
  SQLLEN indicator = 0;
  const SQLRETURN rc = SQLGetData(stmt, 1, cType, target, size, &indicator);
  if (!Succeeded(rc) || rc == SQL_NO_DATA) {
    *error = Diagnostics(SQL_HANDLE_STMT, stmt, "SQLGetData", rc);
    return false;
  }
  *isNull = indicator == SQL_NULL_DATA;
  return true;
}

// Reads column 1 of the fetched row as text, in as many parts as the driver hands out.
bool GetText(SQLHSTMT stmt, std::string* text, bool* isNull, OdbcError* error) {
  text->clear();
  *isNull = false;
  char buffer[4096];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
    if (rc == SQL_NO_DATA) return true;
    if (!Succeeded(rc)) {
      *error = Diagnostics(SQL_HANDLE_STMT, stmt, "SQLGetData", rc);
      return false;
    }
    if (indicator == SQL_NULL_DATA) {
      *isNull = true;
      return true;
    }
    // A part that filled the buffer ends in the terminating zero; the last part is shorter.
    const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof(buffer)));
    if (more) {
      text->append(buffer, sizeof(buffer) - 1);
      continue;
    }
    text->append(buffer, static_cast<size_t>(indicator));
    return true;
  }
}

OdbcValue::Kind KindOfType(SQLSMALLINT type) {
  switch (type) {
    case SQL_BIT:
      return OdbcValue::Kind::kBoolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return OdbcValue::Kind::kInteger;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return OdbcValue::Kind::kFloat;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return OdbcValue::Kind::kString;
    default:
      return OdbcValue::Kind::kUnsupported;
  }
}

// The first column of the fetched row after its declared type.
OdbcError ReadFirstColumn(SQLHSTMT stmt, OdbcValue* value) {
  SQLCHAR name[256] = {};
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  const SQLRETURN rc = SQLDescribeCol(stmt, 1, name, sizeof(name), &nameLength, &type, &size,
                                      &digits, &nullable);
  if (!Succeeded(rc)) return Diagnostics(SQL_HANDLE_STMT, stmt, "SQLDescribeCol", rc);
  OdbcError error;
  bool isNull = false;
  OdbcValue::Kind kind = KindOfType(type);
  switch (kind) {
    case OdbcValue::Kind::kBoolean:
    case OdbcValue::Kind::kInteger: {
      SQLBIGINT number = 0;
      if (!GetFixed(stmt, SQL_C_SBIGINT, &number, sizeof(number), &isNull, &error)) return error;
      value->integer = static_cast<int64_t>(number);
      break;
    }
    case OdbcValue::Kind::kFloat: {
      SQLDOUBLE number = 0;
      if (!GetFixed(stmt, SQL_C_DOUBLE, &number, sizeof(number), &isNull, &error)) return error;
      value->real = number;
      break;
    }
    case OdbcValue::Kind::kString:
      if (!GetText(stmt, &value->text, &isNull, &error)) return error;
      break;
    default: {
      // Only whether it is NULL matters for a type that is not read.
      char probe[64];
      if (!GetFixed(stmt, SQL_C_CHAR, probe, sizeof(probe), &isNull, &error)) {
        isNull = false;
      }
      break;
    }
  }
  value->kind = isNull ? OdbcValue::Kind::kNull : kind;
  return OdbcError();
}

class UnixOdbcConnection final : public OdbcConnection {
 public:
  UnixOdbcConnection() = default;
  ~UnixOdbcConnection() override { Close(); }
  UnixOdbcConnection(const UnixOdbcConnection&) = delete;
  UnixOdbcConnection& operator=(const UnixOdbcConnection&) = delete;

  OdbcError Open(const std::string& connectString, std::chrono::seconds loginTimeout) override {
    Close();
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
      m_env = SQL_NULL_HENV;
      return OdbcError("", "SQLAllocHandle (environment) failed");
    }
    if (!Succeeded(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION,
                                 reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
      OdbcError e = Diagnostics(SQL_HANDLE_ENV, m_env, "SQLSetEnvAttr");
      Close();
      return e;
    }
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
      m_dbc = SQL_NULL_HDBC;
      OdbcError e = Diagnostics(SQL_HANDLE_ENV, m_env, "SQLAllocHandle (connection)");
      Close();
      return e;
    }
    // A data source that does not answer must not hold its caller for long.
    (void)SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                std::max<int64_t>(0, loginTimeout.count()))),
                            0);
    std::string input = connectString;
    SQLCHAR output[1024] = {};
    SQLSMALLINT outputLength = 0;
    const SQLRETURN rc = SQLDriverConnect(
        m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(input.data()), SQL_NTS, output,
        sizeof(output), &outputLength, SQL_DRIVER_NOPROMPT);
    if (!Succeeded(rc)) {
      OdbcError e = Diagnostics(SQL_HANDLE_DBC, m_dbc, "SQLDriverConnect", rc);
      Close();
      return e;
    }
    m_connected = true;
    return OdbcError();
  }

  void Close() override {
    if (m_connected) {
      (void)SQLDisconnect(m_dbc);
      m_connected = false;
    }
    if (m_dbc != SQL_NULL_HDBC) {
      (void)SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
      m_dbc = SQL_NULL_HDBC;
    }
    if (m_env != SQL_NULL_HENV) {
      (void)SQLFreeHandle(SQL_HANDLE_ENV, m_env);
      m_env = SQL_NULL_HENV;
    }
  }

  bool IsOpen() const override { return m_connected; }

  OdbcError GetDbmsName(std::string* name) override {
    name->clear();
    if (!m_connected) {
      return OdbcError("08003", "Connection not open");
    }
    SQLCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(m_dbc, SQL_DBMS_NAME, buffer, sizeof(buffer), &length))) {
      return Diagnostics(SQL_HANDLE_DBC, m_dbc, "SQLGetInfo");
    }
    name->assign(reinterpret_cast<const char*>(buffer));
    return OdbcError();
  }

  OdbcError Execute(const std::string& statement,
                    const std::vector<std::string>& parameters) override {
    if (!m_connected) {
      return OdbcError("08003", "Connection not open");
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
      return Diagnostics(SQL_HANDLE_DBC, m_dbc, "SQLAllocHandle (statement)");
    }
    std::vector<SQLLEN> lengths(parameters.size());
    OdbcError result;
    for (size_t i = 0; i < parameters.size() && !result; ++i) {
      lengths[i] = static_cast<SQLLEN>(parameters[i].size());
      const SQLULEN columnSize = parameters[i].empty() ? 1 : parameters[i].size();
      const SQLRETURN rc = SQLBindParameter(
          stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
          columnSize, 0, const_cast<char*>(parameters[i].data()), lengths[i], &lengths[i]);
      if (!Succeeded(rc)) {
        result = Diagnostics(SQL_HANDLE_STMT, stmt, "SQLBindParameter");
      }
    }
    if (!result) {
      std::string text = statement;
      const SQLRETURN rc =
          SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      if (!Succeeded(rc)) {
        result = Diagnostics(SQL_HANDLE_STMT, stmt, "SQLExecDirect");
      }
    }
    (void)SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
  }

  OdbcError QueryFirstValue(const std::string& statement, std::chrono::seconds queryTimeout,
                            OdbcValue* value) override {
    *value = OdbcValue();
    if (!m_connected) {
      return OdbcError("08003", "Connection not open");
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
      return Diagnostics(SQL_HANDLE_DBC, m_dbc, "SQLAllocHandle (statement)");
    }
    // Drivers that cannot honour an attribute keep their default, which for these is the same
    // or close to it (forward-only and read-only are every driver's defaults).
    (void)SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_CURSOR_FORWARD_ONLY)), 0);
    (void)SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_CONCUR_READ_ONLY)), 0);
    (void)SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                             std::max<int64_t>(0, queryTimeout.count()))),
                         0);
    OdbcError result;
    std::string text = statement;
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // SQL_NO_DATA: a searched UPDATE or DELETE that touched no row; no result set either.
    if (!Succeeded(rc)) {
      result = Diagnostics(SQL_HANDLE_STMT, stmt, "SQLExecDirect", rc);
    } else if (rc != SQL_NO_DATA) {
      SQLSMALLINT columns = 0;
      rc = SQLNumResultCols(stmt, &columns);
      if (!Succeeded(rc)) {
        result = Diagnostics(SQL_HANDLE_STMT, stmt, "SQLNumResultCols", rc);
      } else if (columns > 0) {
        rc = SQLFetch(stmt);
        if (!Succeeded(rc)) {
          result = Diagnostics(SQL_HANDLE_STMT, stmt, "SQLFetch", rc);
        } else if (rc != SQL_NO_DATA) {
          result = ReadFirstColumn(stmt, value);
        }
      }
    }
    (void)SQLCloseCursor(stmt);
    (void)SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
  }

 private:
  SQLHENV m_env = SQL_NULL_HENV;
  SQLHDBC m_dbc = SQL_NULL_HDBC;
  bool m_connected = false;
};

// Writes a new file (mode 0600); an existing one is kept as it is.
Error WriteNewFile(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return errno == EEXIST ? Error() : Error::FromErrno("open", path, errno);
  }
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const Error e = Error::FromErrno("write", path, errno);
      ::close(fd);
      return e;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    return Error::FromErrno("close", path, errno);
  }
  return Error();
}

Error SetVariable(const char* name, const std::string& value) {
  const char* current = std::getenv(name);
  if (current != nullptr && value == current) {
    return Error();
  }
  if (::setenv(name, value.c_str(), 1) != 0) {
    return Error::FromErrno("setenv", name, errno);
  }
  return Error();
}

// "{value}" with every '}' doubled, so no value can end its field or add another.
std::string Braced(std::string_view value) {
  std::string out = "{";
  for (const char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

}  // namespace

bool IsOdbcDataSourceName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (const char c : name) {
    if (std::strchr("[]{}(),;?*=!@\\", c) != nullptr || static_cast<unsigned char>(c) < 0x20 ||
        c == 0x7f) {
      return false;
    }
  }
  return true;
}

std::string MakeOdbcConnectString(std::string_view dataSource, std::string_view user,
                                  std::string_view password) {
  std::string text = "DSN=";
  text += dataSource;
  if (!user.empty() && !password.empty()) {
    text += ";UID=" + Braced(user) + ";PWD=" + Braced(password);
  }
  return text;
}

bool IsSafeOdbcLogon(std::string_view dataSource, std::string_view user,
                     std::string_view password) {
  return IsOdbcDataSourceName(dataSource) && user.find('\0') == std::string_view::npos &&
         password.find('\0') == std::string_view::npos;
}

std::string OdbcErrorLine(const OdbcError& error, std::string_view secret) {
  std::string text = error.Text();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (!secret.empty()) {
    const std::string braced = Braced(secret);
    for (const std::string& form : {braced.substr(1, braced.size() - 2), std::string(secret)}) {
      for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3)) {
        text.replace(at, form.size(), "***");
      }
    }
  }
  return text;
}

std::unique_ptr<OdbcConnection> OdbcConnection::Create() {
  return std::make_unique<UnixOdbcConnection>();
}

Error UseOdbcConfigFolder(const std::string& folder, const std::string& sqliteFile) {
  static const struct {
    const char* name;
    const char* file;
  } kDrivers[] = {
      {"SQLite3", "libsqlite3odbc.so"},
      {"MariaDB", "libmaodbc.so"},
      {"PostgreSQL Unicode", "psqlodbcw.so"},
  };
  std::string drivers;
  for (const auto& driver : kDrivers) {
    const std::string path = std::string(OV_ODBC_DRIVER_DIR) + "/" + driver.file;
    if (::access(path.c_str(), R_OK) == 0) {
      // Kept loaded once used: the drivers' own configuration reader keeps state that an
      // unload would lose, and reloading gains nothing.
      drivers += "[" + std::string(driver.name) + "]\nDriver=" + path + "\nDontDLClose=1\n\n";
    }
  }
  if (Error e = WriteNewFile(folder + "/odbcinst.ini", drivers)) {
    return e;
  }
  const std::string sources =
      "[Default]\nDescription=Orvanta log\nDriver=SQLite3\nDatabase=" + sqliteFile +
      "\nTimeout=5000\n";
  if (Error e = WriteNewFile(folder + "/odbc.ini", sources)) {
    return e;
  }
  // Some drivers load the configuration library for each connect and unload it after, losing
  // (leaking) what it cached; held by this process, it stays loaded and keeps its cache.
  (void)SQLSetConfigMode(ODBC_BOTH_DSN);
  if (Error e = SetVariable("ODBCSYSINI", folder)) {
    return e;
  }
  return SetVariable("ODBCINI", folder + "/odbc.ini");
}

}  // namespace ov::platform
