// CKX_DBOption over PostgreSQL through libpq's non-blocking calls, so that every wait has a bound.
#include "platform/posix/postgres_select.h"

#include <libpq-fe.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/posix/postgres_connect.h"
#include "platform/posix/postgres_message.h"

namespace {

struct CResultClearer {
  void operator()(PGresult* pResult) const { PQclear(pResult); }
};
typedef std::unique_ptr<PGresult, CResultClearer> CPgResult;

// The leading integer of a cell's text, as SQLite reads a text as a number (0 when there is none).
int64_t IntegerOf(const char* pszText) { return static_cast<int64_t>(std::strtoll(pszText, nullptr, 10)); }

std::vector<CCell> RowOf(const PGresult* pResult) {
  int nCols = PQnfields(pResult);
  std::vector<CCell> row(nCols);
  for (int nCol = 0; nCol < nCols; ++nCol) {
    if (PQgetisnull(pResult, 0, nCol)) continue;
    CCell& cell = row[nCol];
    cell.bNull = false;
    cell.strText.assign(PQgetvalue(pResult, 0, nCol), PQgetlength(pResult, 0, nCol));
    cell.nValue = IntegerOf(cell.strText.c_str());
  }
  return row;
}

std::string LateStatement(int nTimeoutMs) {
  return "statement timeout: no result within " + std::to_string(nTimeoutMs / 1000) + " s (StatementTimeout)";
}

// Sends what PQsendQuery or PQsendQueryParams queued, within the bound.
bool Flush(PGconn* pConn, CPgClock::time_point deadline, int nTimeoutMs, const CValueMask& mask,
           std::string& strError) {
  for (int nFlush; (nFlush = PQflush(pConn)) != 0;) {
    if (nFlush < 0 || !WaitForPgSocket(pConn, true, deadline)) {
      strError = nFlush < 0 ? "statement not sent: " + mask.Masked(PQerrorMessage(pConn)) : LateStatement(nTimeoutMs);
      return false;
    }
  }
  return true;
}

// Reads what the server sends until its next result can be taken without waiting, within the bound.
bool AwaitResult(PGconn* pConn, CPgClock::time_point deadline, int nTimeoutMs, const CValueMask& mask,
                 std::string& strError) {
  while (PQisBusy(pConn)) {
    if (!WaitForPgSocket(pConn, false, deadline)) {
      strError = LateStatement(nTimeoutMs);
      return false;
    }
    if (!PQconsumeInput(pConn)) {
      strError = "connection lost: " + mask.Masked(PQerrorMessage(pConn));
      return false;
    }
  }
  return true;
}

// An SQL_ASCII database stores bytes in no encoding the server knows, and it checks them against
// any other encoding the client asks for: they are taken as they are, as SQLite gives them.
bool TakeBytesAsTheyAre(PGconn* pConn, CPgClock::time_point deadline, int nTimeoutMs, const CValueMask& mask,
                        std::string& strError) {
  if (!PQsendQuery(pConn, "SET client_encoding TO 'SQL_ASCII'") ||
      !Flush(pConn, deadline, nTimeoutMs, mask, strError)) {
    if (strError.empty()) strError = "statement not sent: " + mask.Masked(PQerrorMessage(pConn));
    return false;
  }
  bool bSet = false;
  for (;;) {
    if (!AwaitResult(pConn, deadline, nTimeoutMs, mask, strError)) return false;
    CPgResult pResult(PQgetResult(pConn));
    if (pResult == nullptr) break;
    bSet = PQresultStatus(pResult.get()) == PGRES_COMMAND_OK;
  }
  const char* pszEncoding = PQparameterStatus(pConn, "client_encoding");
  if (!bSet || pszEncoding == nullptr || std::strcmp(pszEncoding, "SQL_ASCII") != 0) {
    strError = "the server does not send the bytes of its SQL_ASCII database as they are";
    return false;
  }
  return true;
}

// Sends the one statement and takes its rows one at a time within the bound, until nMaxRows are
// kept (the rest is never read: the connection closes) or the result ends.
bool RunStatement(PGconn* pConn, const std::string& strSql, CPgClock::time_point deadline, int nTimeoutMs, int nMaxRows,
                  const CValueMask& mask, CRows& rows, std::string& strError) {
  // The extended protocol refuses a text of several statements.
  if (!PQsendQueryParams(pConn, strSql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) ||
      !PQsetSingleRowMode(pConn)) {
    strError = "statement not sent: " + mask.Masked(PQerrorMessage(pConn));
    return false;
  }
  if (!Flush(pConn, deadline, nTimeoutMs, mask, strError)) return false;
  CPgResult pFailed;
  for (;;) {
    if (nMaxRows >= 0 && rows.size() >= static_cast<size_t>(nMaxRows) && pFailed == nullptr) return true;
    if (!AwaitResult(pConn, deadline, nTimeoutMs, mask, strError)) return false;
    CPgResult pNext(PQgetResult(pConn));
    if (pNext == nullptr) break;
    ExecStatusType status = PQresultStatus(pNext.get());
    if (status == PGRES_SINGLE_TUPLE && pFailed == nullptr) {
      rows.push_back(RowOf(pNext.get()));
    } else if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE && pFailed == nullptr) {
      pFailed = std::move(pNext);
    }
  }
  if (pFailed != nullptr) {
    strError = "statement failed: " + mask.Masked(PQresultErrorMessage(pFailed.get()));
    rows.clear();
    return false;
  }
  return true;
}

}  // namespace

bool SelectFromPostgres(const CModelDbSettings& settings, const std::string& strDatabase, const std::string& strSql,
                        int nMaxRows, CRows& rows, std::string& strError) {
  CValueMask mask(strDatabase);
  CPgConnection pConn = ConnectToPostgres(settings, strDatabase, true, mask, strError);
  if (pConn == nullptr) return false;
  // Texts are handed on as UTF-8; a server that would send another encoding is not read.
  const char* pszEncoding = PQparameterStatus(pConn.get(), "client_encoding");
  if (pszEncoding == nullptr || std::strcmp(pszEncoding, "UTF8") != 0) {
    strError = "the server does not send its texts as UTF-8";
    return false;
  }
  const int nTimeoutMs = settings.nStatementTimeoutMs;
  CPgClock::time_point deadline = CPgClock::now() + std::chrono::milliseconds(nTimeoutMs);
  if (PQsetnonblocking(pConn.get(), 1) != 0) {
    strError = "statement not sent: " + mask.Masked(PQerrorMessage(pConn.get()));
    return false;
  }
  const char* pszServerEncoding = PQparameterStatus(pConn.get(), "server_encoding");
  if (pszServerEncoding != nullptr && std::strcmp(pszServerEncoding, "SQL_ASCII") == 0 &&
      !TakeBytesAsTheyAre(pConn.get(), deadline, nTimeoutMs, mask, strError)) {
    return false;
  }
  return RunStatement(pConn.get(), strSql, deadline, nTimeoutMs, nMaxRows, mask, rows, strError);
}
