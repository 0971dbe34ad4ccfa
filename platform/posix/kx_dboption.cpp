// CKX_DBOption over SQLite: model databases are read-only files below KXROOT/data.
#include "platform/kx_dboption.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CCell {
  bool bNull = true;
  int64_t nValue = 0;
  std::string strText;
};
typedef std::vector<std::vector<CCell>> CRows;

// A lock held by a writer of the model database is waited for this long before the read fails.
const int kBusyTimeoutMs = 1000;

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsWordStart(char c) { return IsWordChar(c) && !(c >= '0' && c <= '9'); }

bool IsDboSchema(const std::string& strWord) {
  return strWord.size() == 3 && (strWord[0] | 0x20) == 'd' && (strWord[1] | 0x20) == 'b' &&
         (strWord[2] | 0x20) == 'o';
}

// End of the word that starts at nPos.
size_t WordEnd(const std::string& strSql, size_t nPos) {
  while (nPos < strSql.size() && IsWordChar(strSql[nPos])) ++nPos;
  return nPos;
}

// End of the quoted text, comment or bracketed name that starts at nPos, or nPos when
// none starts there. A doubled quote inside a quoted text stands for one quote.
size_t SkipQuotedOrComment(const std::string& strSql, size_t nPos) {
  char c = strSql[nPos];
  char cNext = nPos + 1 < strSql.size() ? strSql[nPos + 1] : '\0';
  if (c == '-' && cNext == '-') {
    size_t nEnd = strSql.find('\n', nPos);
    return nEnd == std::string::npos ? strSql.size() : nEnd;
  }
  if (c == '/' && cNext == '*') {
    size_t nEnd = strSql.find("*/", nPos + 2);
    return nEnd == std::string::npos ? strSql.size() : nEnd + 2;
  }
  if (c != '\'' && c != '"' && c != '`' && c != '[') return nPos;
  char cClose = c == '[' ? ']' : c;
  size_t i = nPos + 1;
  while (i < strSql.size()) {
    if (strSql[i++] != cClose) continue;
    if (cClose == ']' || i >= strSql.size() || strSql[i] != cClose) return i;
    ++i;
  }
  return strSql.size();
}

// Where the parts of a qualified name DATABASE.dbo.TABLE end, for a word starting at nPos.
struct CQualifiedName {
  size_t nDbEnd = 0;
  size_t nTableStart = 0;
  size_t nTableEnd = 0;
};

// True when the word at nPos starts a qualified name of exactly three parts.
bool QualifiedNameAt(const std::string& strSql, size_t nPos, CQualifiedName& name) {
  name.nDbEnd = WordEnd(strSql, nPos);
  if (name.nDbEnd >= strSql.size() || strSql[name.nDbEnd] != '.') return false;
  size_t nSchemaEnd = WordEnd(strSql, name.nDbEnd + 1);
  if (!IsDboSchema(strSql.substr(name.nDbEnd + 1, nSchemaEnd - name.nDbEnd - 1))) return false;
  if (nSchemaEnd + 1 >= strSql.size() || strSql[nSchemaEnd] != '.' || !IsWordStart(strSql[nSchemaEnd + 1])) {
    return false;
  }
  name.nTableStart = nSchemaEnd + 1;
  name.nTableEnd = WordEnd(strSql, name.nTableStart);
  return name.nTableEnd >= strSql.size() || strSql[name.nTableEnd] != '.';
}

// Maps every DATABASE.dbo.TABLE outside literals and comments onto "TABLE" and reports the
// database name. Answers false when no qualified name is there or two name different databases.
bool MapQualifiedNames(const std::string& strSql, std::string& strMapped, std::string& strDatabase) {
  strMapped.clear();
  strDatabase.clear();
  size_t i = 0;
  while (i < strSql.size()) {
    size_t nSkip = SkipQuotedOrComment(strSql, i);
    bool bWordStart = nSkip == i && IsWordStart(strSql[i]) &&
                      (i == 0 || (!IsWordChar(strSql[i - 1]) && strSql[i - 1] != '.'));
    CQualifiedName name;
    if (nSkip != i || !bWordStart) {
      size_t nEnd = nSkip != i ? nSkip : i + 1;
      strMapped.append(strSql, i, nEnd - i);
      i = nEnd;
    } else if (!QualifiedNameAt(strSql, i, name)) {
      strMapped.append(strSql, i, name.nDbEnd - i);
      i = name.nDbEnd;
    } else {
      std::string strName = strSql.substr(i, name.nDbEnd - i);
      if (!strDatabase.empty() && strDatabase != strName) return false;
      strDatabase = strName;
      strMapped += '"';
      strMapped.append(strSql, name.nTableStart, name.nTableEnd - name.nTableStart);
      strMapped += '"';
      i = name.nTableEnd;
    }
  }
  return !strDatabase.empty();
}

// The file of a model database, or the empty text when KXROOT is unset or empty (an empty
// root would name a folder of the file system's root).
std::string DatabasePath(const std::string& strDatabase) {
  const char* pszRoot = std::getenv("KXROOT");
  if (pszRoot == nullptr || pszRoot[0] == '\0') return std::string();
  return std::string(pszRoot) + "/data/" + strDatabase + ".db";
}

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

// Steps through a prepared read-only statement; answers false when a step fails.
bool CollectRows(sqlite3_stmt* pStmt, CRows& rows) {
  int nCols = sqlite3_column_count(pStmt);
  for (;;) {
    int rc = sqlite3_step(pStmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    std::vector<CCell> row;
    row.reserve(nCols);
    for (int nCol = 0; nCol < nCols; ++nCol) row.push_back(ReadCell(pStmt, nCol));
    rows.push_back(std::move(row));
  }
}

// The cell at nRow and nCol; null for an SQL NULL or a row or column out of range.
const CCell* CellAt(const CRows& rows, int nRow, int nCol) {
  if (nRow < 0 || static_cast<size_t>(nRow) >= rows.size() || nCol < 0) return nullptr;
  const std::vector<CCell>& row = rows[nRow];
  if (static_cast<size_t>(nCol) >= row.size() || row[nCol].bNull) return nullptr;
  return &row[nCol];
}

// Runs the mapped statement on the file read-only; nothing is created when the file is missing.
bool RunSelect(const std::string& strPath, const std::string& strSql, CRows& rows) {
  sqlite3* pDb = nullptr;
  if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(pDb);
    return false;
  }
  sqlite3_busy_timeout(pDb, kBusyTimeoutMs);
  sqlite3_stmt* pStmt = nullptr;
  const char* pszTail = nullptr;
  bool bOk = false;
  try {
    bOk = sqlite3_prepare_v2(pDb, strSql.c_str(), -1, &pStmt, &pszTail) == SQLITE_OK &&
          pStmt != nullptr && OnlyOneStatement(pszTail) && sqlite3_stmt_readonly(pStmt) &&
          CollectRows(pStmt, rows);
  } catch (...) {
    // Out of memory while keeping the rows: the statement gives none, and the handles still close.
    bOk = false;
  }
  sqlite3_finalize(pStmt);
  sqlite3_close(pDb);
  return bOk;
}

}  // namespace

struct CKX_DBOption::CResult {
  CRows rows;
};

CKX_DBOption::CKX_DBOption() = default;

CKX_DBOption::~CKX_DBOption() { EndSelectRcdSet(); }

short CKX_DBOption::BeginSelectRcdSet(const char* pszStatement, int /*nMode*/) {
  EndSelectRcdSet();
  if (pszStatement == nullptr) return 0;
  try {
    std::string strSql, strDatabase;
    if (!MapQualifiedNames(pszStatement, strSql, strDatabase)) return 0;
    std::string strPath = DatabasePath(strDatabase);
    if (strPath.empty()) return 0;
    std::unique_ptr<CResult> pResult(new CResult);
    if (!RunSelect(strPath, strSql, pResult->rows)) return 0;
    m_pResult = pResult.release();
    return 1;
  } catch (...) {
    // Out of memory while mapping the statement.
    return 0;
  }
}

int CKX_DBOption::GetRcdCount() const {
  return m_pResult == nullptr ? 0 : static_cast<int>(m_pResult->rows.size());
}

const char* CKX_DBOption::GetColVal(int nRow, int nCol, int* pnLen) const {
  if (pnLen != nullptr) *pnLen = 0;
  const CCell* pCell = m_pResult != nullptr ? CellAt(m_pResult->rows, nRow, nCol) : nullptr;
  if (pCell == nullptr) return nullptr;
  if (pnLen != nullptr) *pnLen = static_cast<int>(pCell->strText.size());
  return pCell->strText.c_str();
}

int CKX_DBOption::GetIntVal(int nRow, int nCol) const {
  const CCell* pCell = m_pResult != nullptr ? CellAt(m_pResult->rows, nRow, nCol) : nullptr;
  if (pCell == nullptr) return 0;
  int64_t nValue = pCell->nValue;
  if (nValue > INT32_MAX) return INT32_MAX;
  if (nValue < INT32_MIN) return INT32_MIN;
  return static_cast<int>(nValue);
}

void CKX_DBOption::EndSelectRcdSet() {
  delete m_pResult;
  m_pResult = nullptr;
}
