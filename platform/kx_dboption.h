// The platform's database access class: runs a select on a model database and keeps its rows.
#pragma once

// A model database named NAME is the SQLite file NAME.db in the "data" folder below the
// platform root (environment variable KXROOT; an empty value counts as unset), opened
// read-only. Statements name their tables in the qualified form NAME.dbo.TABLE; that form,
// and only that form, is mapped onto the table of the file. Every qualified name of one
// statement must name the same database. A statement that cannot run gives no rows.
class CKX_DBOption {
 public:
  CKX_DBOption();
  ~CKX_DBOption();
  CKX_DBOption(const CKX_DBOption&) = delete;
  CKX_DBOption& operator=(const CKX_DBOption&) = delete;

  // Runs one select statement and keeps all its rows, replacing an earlier result. The
  // mode is accepted for the platform's interface and not interpreted. Answers 1 when
  // the statement ran, 0 otherwise.
  short BeginSelectRcdSet(const char* pszStatement, int nMode);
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
  CResult* m_pResult = nullptr;
};
