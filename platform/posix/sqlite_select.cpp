// CKX_DBOption over SQLite: model databases are read-only files below KXROOT/data.
#include "platform/posix/sqlite_select.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// A lock held by a writer of the model database is waited for this long before the read fails.
const int kBusyTimeoutMs = 1000;

// True when nothing but blanks and semicolons follows the first statement.
bool OnlyOneStatement(const char* pszTail) {
  for (; pszTail != nullptr && *pszTail != '\0'; ++pszTail) {
    if (std::strchr(" \t\r\n\v\f;", *pszTail) == nullptr) return false;
  }
  return true;
}

CCell ReadCell(sqlite3_stmt* pStmt, int nCol) {
  CCell cell;
  if (sqlite3_column_type(pStmt, nCol) == SQLITE_NULL) return cell;
  cell.bNull = false;
  cell.nValue = sqlite3_column_int64(pStmt, nCol);
  const unsigned char* pText = sqlite3_column_text(pStmt, nCol);
  int nBytes = sqlite3_column_bytes(pStmt, nCol);
  if (pText != nullptr) cell.strText.assign(reinterpret_cast<const char*>(pText), nBytes);
  return cell;
}

// Steps through a prepared read-only statement until nMaxRows are kept or the rows end; answers
// false when a step fails.
bool CollectRows(sqlite3_stmt* pStmt, int nMaxRows, CRows& rows) {
  int nCols = sqlite3_column_count(pStmt);
  for (;;) {
    if (nMaxRows >= 0 && rows.size() >= static_cast<size_t>(nMaxRows)) return true;
    int rc = sqlite3_step(pStmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    std::vector<CCell> row;
    row.reserve(nCols);
    for (int nCol = 0; nCol < nCols; ++nCol) row.push_back(ReadCell(pStmt, nCol));
    rows.push_back(std::move(row));
  }
}

// Prepares and runs the statement; the reason of a failure goes into strError.
bool RunPrepared(sqlite3* pDb, const std::string& strSql, int nMaxRows, CRows& rows, std::string& strError) {
  sqlite3_stmt* pStmt = nullptr;
  const char* pszTail = nullptr;
  bool bOk = false;
  if (sqlite3_prepare_v2(pDb, strSql.c_str(), -1, &pStmt, &pszTail) != SQLITE_OK || pStmt == nullptr) {
    strError = std::string("statement refused: ") + sqlite3_errmsg(pDb);
  } else if (!OnlyOneStatement(pszTail) || !sqlite3_stmt_readonly(pStmt)) {
    strError = "statement refused: only one statement that reads is run";
  } else {
    try {
      bOk = CollectRows(pStmt, nMaxRows, rows);
      if (!bOk) strError = std::string("statement failed: ") + sqlite3_errmsg(pDb);
    } catch (...) {
      // Out of memory while keeping the rows: the statement gives none, and the handles still close.
      strError = "out of memory while keeping the rows";
    }
  }
  sqlite3_finalize(pStmt);
  return bOk;
}

}  // namespace

bool SelectFromSqlite(const std::string& strPath, const std::string& strSql, int nMaxRows, CRows& rows,
                      std::string& strError) {
  sqlite3* pDb = nullptr;
  if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    strError = "cannot open " + strPath + ": " + (pDb != nullptr ? sqlite3_errmsg(pDb) : "out of memory");
    sqlite3_close(pDb);
    return false;
  }
  sqlite3_busy_timeout(pDb, kBusyTimeoutMs);
  bool bOk = RunPrepared(pDb, strSql, nMaxRows, rows, strError);
  sqlite3_close(pDb);
  return bOk;
}
