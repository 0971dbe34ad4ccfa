// The platform's database access class: runs a select on a model database and keeps its rows.
#pragma once
#include <string>

// Statements name their tables in the qualified form NAME.dbo.TABLE; every qualified name of
// one statement must name the same database NAME. The settings file KXROOT/cfg/ModelDatabase.ini
// (KXROOT unset or empty: no database at all) names the backend of NAME in its section [NAME]:
// - SQLite, the default: the file NAME.db in KXROOT/data, opened read-only; NAME.dbo.TABLE is
//   mapped onto the file's table TABLE.
// - PostgreSQL: a server reached with a libpq connection string, read-only and within the
//   connect and statement time-outs; NAME must be the connected database (without regard to
//   case), NAME.dbo.TABLE is mapped onto table TABLE of schema dbo.
// Only one statement that reads is run. A statement that cannot run gives no rows; why goes to
// standard error as one line "KX_DBOption: ..." (never a password, nor any value of the connection
// string or of libpq's environment) and
// stays in GetLastErrorText. A statement that ran and found no rows says nothing.
class CKX_DBOption {
 public:
  CKX_DBOption();
  ~CKX_DBOption();
  CKX_DBOption(const CKX_DBOption&) = delete;
  CKX_DBOption& operator=(const CKX_DBOption&) = delete;

  // Runs one select statement and keeps its first nMaxRows rows (all of them when negative),
  // replacing an earlier result; rows beyond those are not read. The mode is accepted for the
  // platform's interface and not interpreted. Answers 1 when the statement ran, 0 otherwise.
  short BeginSelectRcdSet(const char* pszStatement, int nMode, int nMaxRows = -1);
  // Why the last BeginSelectRcdSet gave no result, on one line; empty after one that ran.
  // It never holds a password.
  const char* GetLastErrorText() const;
  // Rows of the current result; 0 when there is none.
  int GetRcdCount() const;
  // The cell as zero-terminated text, valid until the result is released; null for an SQL
  // NULL or a row or column out of range. *pnLen, when given, receives the text's length.
  const char* GetColVal(int nRow, int nCol, int* pnLen) const;
  // The cell as a signed integer, clamped to the 32-bit range; 0 for NULL or out of range.
  int GetIntVal(int nRow, int nCol) const;
  // Releases the result and the database.
  void EndSelectRcdSet();

 private:
  struct CResult;
  // BeginSelectRcdSet without its diagnostic line.
  bool Select(const char* pszStatement, int nMaxRows);

  CResult* m_pResult = nullptr;
  std::string m_strLastError;
};
