// CKX_DBOption over PostgreSQL through libpq's non-blocking calls, so that every wait has a bound.
#include "platform/posix/postgres_select.h"

#include <libpq-fe.h>
#include <poll.h>
#include <strings.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

typedef std::chrono::steady_clock CClock;

struct CConnectionCloser {
  void operator()(PGconn* pConn) const { PQfinish(pConn); }
};
typedef std::unique_ptr<PGconn, CConnectionCloser> CConnection;

struct COptionsFreer {
  void operator()(PQconninfoOption* pOptions) const { PQconninfoFree(pOptions); }
};

struct CResultClearer {
  void operator()(PGresult* pResult) const { PQclear(pResult); }
};
typedef std::unique_ptr<PGresult, CResultClearer> CPgResult;

// libpq's messages on one line: they end in a line feed and may go on over indented lines.
std::string OneLine(const char* pszMessage) {
  std::string strLine;
  for (const char* p = pszMessage != nullptr ? pszMessage : ""; *p != '\0'; ++p) {
    bool bBreak = *p == '\n' || *p == '\r' || *p == '\t';
    if (!bBreak) {
      strLine += *p;
    } else if (!strLine.empty() && strLine.back() != ' ') {
      strLine += ' ';
    }
  }
  while (!strLine.empty() && strLine.back() == ' ') strLine.pop_back();
  return strLine;
}

// The keywords and values libpq connects with: those of the connection string, then the server's
// statement bound and the read-only default, which the string cannot override. (libpq leaves
// connect_timeout to the caller when it connects without blocking; FinishConnecting keeps it.)
class CConnectParams {
 public:
  bool Parse(const CModelDbSettings& settings, std::string& strError) {
    char* pszParseError = nullptr;
    std::unique_ptr<PQconninfoOption, COptionsFreer> pOptions(
        PQconninfoParse(settings.strConnection.c_str(), &pszParseError));
    if (pOptions == nullptr) {
      // libpq's message may quote the string, and with it a password: say only where to look.
      PQfreemem(pszParseError);
      strError = "the Connection setting is not a connection string libpq can read";
      return false;
    }
    std::string strOptions;
    for (PQconninfoOption* pOption = pOptions.get(); pOption->keyword != nullptr; ++pOption) {
      if (pOption->val == nullptr) continue;
      std::string strKeyword = pOption->keyword;
      if (strKeyword == "password") {
        strError = "the Connection setting holds a password; give it in the password file (PGPASSFILE) instead";
        return false;
      }
      if (strKeyword == "sslpassword") {
        strError = "the Connection setting holds a password (sslpassword); give it in a service file instead";
        return false;
      }
      if (strKeyword == "options") {
        strOptions = pOption->val;
      } else {
        Add(strKeyword, pOption->val);
      }
    }
    Add("options", strOptions + (strOptions.empty() ? "" : " ") + "-c default_transaction_read_only=on" +
                       " -c statement_timeout=" + std::to_string(settings.nStatementTimeoutMs));
    Add("fallback_application_name", "faultrecord");
    return true;
  }
  const char* const* Keywords() {
    Terminate();
    return m_keywordPointers.data();
  }
  const char* const* Values() {
    Terminate();
    return m_valuePointers.data();
  }

 private:
  void Add(const std::string& strKeyword, const std::string& strValue) {
    m_keywords.push_back(strKeyword);
    m_values.push_back(strValue);
  }
  void Terminate() {
    m_keywordPointers.clear();
    m_valuePointers.clear();
    for (size_t i = 0; i < m_keywords.size(); ++i) {
      m_keywordPointers.push_back(m_keywords[i].c_str());
      m_valuePointers.push_back(m_values[i].c_str());
    }
    m_keywordPointers.push_back(nullptr);
    m_valuePointers.push_back(nullptr);
  }
  std::vector<std::string> m_keywords, m_values;
  std::vector<const char*> m_keywordPointers, m_valuePointers;
};

// Waits until the connection's socket is ready for reading (or writing); false when the
// deadline passes first or the socket is gone.
bool WaitForSocket(PGconn* pConn, bool bForWriting, CClock::time_point deadline) {
  for (;;) {
    int fd = PQsocket(pConn);
    if (fd < 0) return false;
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CClock::now()).count();
    if (remaining <= 0) return false;
    pollfd waited = {fd, static_cast<short>(bForWriting ? POLLOUT : POLLIN), 0};
    int nReady = poll(&waited, 1, static_cast<int>(remaining));
    if (nReady > 0) return true;
    if (nReady < 0 && errno != EINTR) return false;
  }
}

// Takes the started connection through libpq's steps until it is made or fails or the bound passes.
bool FinishConnecting(PGconn* pConn, int nTimeoutMs, std::string& strError) {
  CClock::time_point deadline = CClock::now() + std::chrono::milliseconds(nTimeoutMs);
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  for (;;) {
    if (status == PGRES_POLLING_OK) return true;
    if (status == PGRES_POLLING_FAILED) {
      strError = "cannot connect: " + OneLine(PQerrorMessage(pConn));
      return false;
    }
    if (!WaitForSocket(pConn, status == PGRES_POLLING_WRITING, deadline)) {
      strError = "connect timeout: no connection within " + std::to_string(nTimeoutMs / 1000) + " s (ConnectTimeout)";
      return false;
    }
    status = PQconnectPoll(pConn);
  }
}

// Sends the one statement and waits for its whole result within the bound.
CPgResult RunStatement(PGconn* pConn, const std::string& strSql, int nTimeoutMs, std::string& strError) {
  CClock::time_point deadline = CClock::now() + std::chrono::milliseconds(nTimeoutMs);
  std::string strLate = "statement timeout: no result within " + std::to_string(nTimeoutMs / 1000) + " s (StatementTimeout)";
  // The extended protocol refuses a text of several statements.
  if (PQsetnonblocking(pConn, 1) != 0 || !PQsendQueryParams(pConn, strSql.c_str(), 0, nullptr, nullptr, nullptr,
                                                             nullptr, 0)) {
    strError = "statement not sent: " + OneLine(PQerrorMessage(pConn));
    return nullptr;
  }
  for (int nFlush; (nFlush = PQflush(pConn)) != 0;) {
    if (nFlush < 0 || !WaitForSocket(pConn, true, deadline)) {
      strError = nFlush < 0 ? "statement not sent: " + OneLine(PQerrorMessage(pConn)) : strLate;
      return nullptr;
    }
  }
  CPgResult pResult;
  for (;;) {
    while (PQisBusy(pConn)) {
      if (!WaitForSocket(pConn, false, deadline)) {
        strError = strLate;
        return nullptr;
      }
      if (!PQconsumeInput(pConn)) {
        strError = "connection lost: " + OneLine(PQerrorMessage(pConn));
        return nullptr;
      }
    }
    CPgResult pNext(PQgetResult(pConn));
    if (pNext == nullptr) break;
    if (pResult == nullptr || PQresultStatus(pNext.get()) != PGRES_TUPLES_OK) pResult = std::move(pNext);
  }
  if (pResult == nullptr || PQresultStatus(pResult.get()) != PGRES_TUPLES_OK) {
    strError = "statement failed: " +
               (pResult != nullptr ? OneLine(PQresultErrorMessage(pResult.get())) : OneLine(PQerrorMessage(pConn)));
    return nullptr;
  }
  return pResult;
}

// The leading integer of a cell's text, as SQLite reads a text as a number (0 when there is none).
int64_t IntegerOf(const char* pszText) { return static_cast<int64_t>(std::strtoll(pszText, nullptr, 10)); }

void CollectRows(const PGresult* pResult, CRows& rows) {
  int nRows = PQntuples(pResult);
  int nCols = PQnfields(pResult);
  rows.reserve(nRows);
  for (int nRow = 0; nRow < nRows; ++nRow) {
    std::vector<CCell> row(nCols);
    for (int nCol = 0; nCol < nCols; ++nCol) {
      if (PQgetisnull(pResult, nRow, nCol)) continue;
      CCell& cell = row[nCol];
      cell.bNull = false;
      cell.strText.assign(PQgetvalue(pResult, nRow, nCol), PQgetlength(pResult, nRow, nCol));
      cell.nValue = IntegerOf(cell.strText.c_str());
    }
    rows.push_back(std::move(row));
  }
}

}  // namespace

bool SelectFromPostgres(const CModelDbSettings& settings, const std::string& strDatabase, const std::string& strSql,
                        CRows& rows, std::string& strError) {
  CConnectParams params;
  if (!params.Parse(settings, strError)) return false;
  CConnection pConn(PQconnectStartParams(params.Keywords(), params.Values(), 0));
  if (pConn == nullptr) {
    strError = "out of memory while connecting";
    return false;
  }
  if (PQstatus(pConn.get()) == CONNECTION_BAD) {
    strError = "cannot connect: " + OneLine(PQerrorMessage(pConn.get()));
    return false;
  }
  // The connection names the database; a statement for another one is not sent.
  const char* pszConnected = PQdb(pConn.get());
  if (pszConnected == nullptr || strcasecmp(pszConnected, strDatabase.c_str()) != 0) {
    strError = "statement refused: it names the database " + strDatabase + ", the connection is to \"" +
               (pszConnected != nullptr ? pszConnected : "") + "\"";
    return false;
  }
  if (!FinishConnecting(pConn.get(), settings.nConnectTimeoutMs, strError)) return false;
  CPgResult pResult = RunStatement(pConn.get(), strSql, settings.nStatementTimeoutMs, strError);
  if (pResult == nullptr) return false;
  CollectRows(pResult.get(), rows);
  return true;
}
